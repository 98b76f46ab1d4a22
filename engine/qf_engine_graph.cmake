# The skeleton graph of the centreline route: construction, grid snap and tracing.
target_sources(qf_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CTopData.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CContGraf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/BuildGraph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GraphExtras.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SnapToGrid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/TraceGraph.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CloseGaps.cpp)

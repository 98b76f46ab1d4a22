# Skeleton graph tests: model, construction, grid snap and tracing.
qf_test(test_engine_graph
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_graph_model.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_graph_build.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_graph_snap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_graph_trace.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_graph_skeleton.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_graph_extras.cpp
  DEPS qf_engine
  TIMEOUT 120)

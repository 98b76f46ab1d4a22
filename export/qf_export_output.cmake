# The writers' fast text output: the DXF writer's buffered output (dxflib's writer
# interface, formatted in large blocks) and the lines of numbers of the page formats.
target_sources(qf_export PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CBufferedDxfWriter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CTextLine.cpp)

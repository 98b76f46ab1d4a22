# The options record of a vectorisation run; plain C++, shared by the engine, the
# document and the dialogs.
qf_library(qf_options SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CVecOptions.cpp)

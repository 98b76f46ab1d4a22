# Options record and small numeric helpers; plain C++ so the engine can use them.
qf_library(qf_options SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CVecOptions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NumberText.cpp)

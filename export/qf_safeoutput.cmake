# Output files that replace their target only once complete; shared by the vector
# writers and the control-point file writer.
qf_library(qf_safeoutput SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CSafeOutputFile.cpp
  DEPS qf_platform)

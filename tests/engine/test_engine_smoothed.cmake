# Matrix from outlines with their two-pixel steps flattened.
qf_test(test_engine_smoothed
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_smoothed_outlines.cpp
  DEPS qf_engine
  TIMEOUT 60)

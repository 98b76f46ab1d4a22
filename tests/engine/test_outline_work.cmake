# Working memory kept from one outline to the next, and the outline route's threads.
qf_test(test_outline_work
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_outline_work.cpp
  DEPS qf_engine
  TIMEOUT 120)

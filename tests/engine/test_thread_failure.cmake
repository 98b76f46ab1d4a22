# Allocation failures on the engine's threads. A program of its own: it replaces the global
# operator new.
qf_test(test_engine_thread_failure
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_thread_failure.cpp
  DEPS qf_engine
  TIMEOUT 120)

# Chain records: end directions of long chains against a full re-check.
qf_test(test_engine_chain
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_chain_end_direction.cpp
  DEPS qf_engine
  TIMEOUT 120)

# The centreline route end to end: preset option sets and every stage on, over drawn
# pictures, for containment and thread-count independence.
qf_test(test_engine_route_presets
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_engine_route_presets.cpp
  DEPS qf_engine
  TIMEOUT 600)

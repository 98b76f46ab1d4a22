# Engine tests: matrix, chain-code outlines, thinning, outline route, labelling.
# The timeout guards the thinning walks, which must end on every input.
qf_test(test_engine
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_engine_matrix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_engine_outlines.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_engine_thinning.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_engine_contours.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_engine_labels.cpp
  DEPS qf_engine
  TIMEOUT 60)

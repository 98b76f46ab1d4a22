# Outlines that follow the shape: optimal polygon, corners, joined cubics, thin pixels.
qf_test(test_outline_shape
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_trace_outline_shape.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_curves_proved_simple.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_fit_cubic_arms.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_outline_cone.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_flatten_run.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_outline_pieces.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_join_curves.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_near_ink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_ink_outside.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_piece_near_lost.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_outline_staircase.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_optimal_polygon.cpp
  DEPS qf_engine
  TIMEOUT 60)

# Curve stages: Bezier fitting, arc recognition, smoothing and ortho correction.
qf_test(test_engine_fitting
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_fit_bezier.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_fit_bezier_on_ink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_recognize_arcs.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_exact_searches.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_smooth_contours.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_ortho_correction.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_simplify_fixed_nodes.cpp
  DEPS qf_engine
  TIMEOUT 300)

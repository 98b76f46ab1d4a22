# Centreline route, noise level, skeleton noise filter and spot removal.
qf_test(test_engine_route
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_engine_route_cleaners.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_engine_route_centerline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_full_stops.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_lone_cell_dashes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_callback_thread.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_stroke_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_keep_on_ink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_cut_ink_loops.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_lines_written_once.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_image_ink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_place_on_middle.cpp
  DEPS qf_engine
  TIMEOUT 120)

qf_test(test_options SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_options.cpp DEPS qf_options qf_geometry)

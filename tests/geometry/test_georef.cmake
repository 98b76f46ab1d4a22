qf_test(test_georef SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_georef.cpp DEPS qf_georef)

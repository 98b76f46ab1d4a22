qf_test(test_progress SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_progress.cpp DEPS qf_progress)

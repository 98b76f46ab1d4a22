if(QF_BUILD_GUI)
  qf_test(test_openscans
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_OpenScans.cpp
    DEPS qf_app)
endif()

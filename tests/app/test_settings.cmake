if(QF_BUILD_GUI)
  qf_test(test_settings
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_settings.cpp ${CMAKE_CURRENT_LIST_DIR}/test_presets.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_numbertext.cpp
    DEPS qf_settings qf_presets)
endif()

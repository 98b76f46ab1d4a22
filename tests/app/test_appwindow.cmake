if(QF_BUILD_GUI)
  qf_test(test_appwindow
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/test_MainWindow.cpp
    DEPS qf_ui Qt5::Widgets
    ENV QT_QPA_PLATFORM=offscreen)
  target_compile_definitions(test_appwindow PRIVATE QF_PROGRAM_PATH="$<TARGET_FILE:QuillforgeLite>")
  add_dependencies(test_appwindow QuillforgeLite)
endif()

# The main window driven as a user would, offscreen; and a screenshot of it on a real
# (virtual) X display.
if(TARGET qf_ui)
  qf_test(test_ui_mainwindow
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/test_MainWindow.cpp
      ${CMAKE_CURRENT_LIST_DIR}/MainWindowTestMain.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ScriptedMainWindow.h
    DEPS qf_ui Qt5::Widgets Qt5::Test
    TIMEOUT 300
    ENV QT_QPA_PLATFORM=offscreen)

  add_executable(mainwindow_screenshot
    ${CMAKE_CURRENT_LIST_DIR}/mainwindow_screenshot.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ScriptedMainWindow.h)
  target_link_libraries(mainwindow_screenshot PRIVATE qf_ui Qt5::Widgets)
  target_include_directories(mainwindow_screenshot PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ui_mainwindow_screenshot
    COMMAND sh -c "if ! command -v xvfb-run >/dev/null 2>&1; then echo 'xvfb-run is missing: no screenshot taken'; exit 77; fi; exec xvfb-run -a env QT_QPA_PLATFORM=xcb \"$0\" \"$1\""
      $<TARGET_FILE:mainwindow_screenshot> ${CMAKE_BINARY_DIR}/screenshots/mainwindow.png)
  set_tests_properties(ui_mainwindow_screenshot PROPERTIES
    SKIP_RETURN_CODE 77
    TIMEOUT 120
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()

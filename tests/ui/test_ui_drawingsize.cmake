# The drawing's size on two screens: one program, run at 100 and at 150 dots per inch (its
# main chooses the offscreen platform; the discovered tests carry one variable only).
if(TARGET qf_ui)
  qf_test(test_ui_drawingsize
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/test_DrawingSize.cpp
      ${CMAKE_CURRENT_LIST_DIR}/MainWindowTestMain.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ScriptedMainWindow.h
    DEPS qf_ui Qt5::Widgets
    ENV QT_FONT_DPI=100)
  gtest_discover_tests(test_ui_drawingsize
    TEST_SUFFIX .screen150dpi
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT 300
      ENVIRONMENT QT_FONT_DPI=150)
endif()

if(QF_BUILD_GUI AND TARGET qf_ui)
  qf_test(test_ui_palette
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/test_ui_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/UiTestApp.h
      ${CMAKE_CURRENT_LIST_DIR}/test_palettedialog.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_palettecommand.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ScriptedMainWindow.h
    DEPS qf_ui Qt5::Widgets Qt5::Test
    ENV QT_QPA_PLATFORM=offscreen)
endif()

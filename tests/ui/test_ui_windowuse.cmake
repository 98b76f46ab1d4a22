# The main window as a user drives it: saving in every format, the DXF options, the wheel,
# the wizard, the black-and-white methods, unsaved vectors, long steps and the views.
if(TARGET qf_ui)
  qf_test(test_ui_windowuse
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/test_WindowInUse.cpp
      ${CMAKE_CURRENT_LIST_DIR}/MainWindowTestMain.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_ReduceImage.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ScriptedMainWindow.h
    DEPS qf_ui Qt5::Widgets Qt5::Test
    TIMEOUT 300
    ENV QT_QPA_PLATFORM=offscreen)
endif()

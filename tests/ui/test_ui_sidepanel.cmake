# The side panel, its options page and the save-preset dialog, driven offscreen.
if(TARGET qf_ui)
  qf_test(test_ui_sidepanel
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/test_sidepanel.cpp
      ${CMAKE_CURRENT_LIST_DIR}/SidePanelTestWindow.h
    DEPS qf_ui qf_presets Qt5::Widgets Qt5::Test
    TIMEOUT 300
    ENV QT_QPA_PLATFORM=offscreen)
endif()

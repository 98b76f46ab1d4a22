if(QF_BUILD_GUI)
  qf_test(test_ui
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/test_ui_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/UiTestApp.h
      ${CMAKE_CURRENT_LIST_DIR}/test_views.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_dialogs.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_rasterdialogs.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_DetachedImageCopy.cpp
    DEPS qf_ui Qt5::Test
    ENV QT_QPA_PLATFORM=offscreen)
  qf_test(test_ui_hidpi
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/test_ui_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/UiTestApp.h
      ${CMAKE_CURRENT_LIST_DIR}/test_views_hidpi.cpp
    DEPS qf_ui Qt5::Test
    ENV QT_QPA_PLATFORM=offscreen)
endif()

# The pictures and the style sheet of the user interface under ":/images/" and ":/styles/".
# An object library, so that the resource registration is linked in wherever it is used.
if(QF_BUILD_GUI)
  add_library(qf_ui_resources OBJECT ${CMAKE_CURRENT_LIST_DIR}/ui/qf_ui_resources.qrc)
  set_target_properties(qf_ui_resources PROPERTIES AUTORCC ON)
  target_link_libraries(qf_ui_resources PUBLIC Qt5::Core)
  # The program that painted the pictures; built only on request.
  add_executable(qf_ui_icongen EXCLUDE_FROM_ALL ${CMAKE_CURRENT_LIST_DIR}/ui/GenerateUiIcons.cpp)
  target_link_libraries(qf_ui_icongen PRIVATE Qt5::Gui)
endif()

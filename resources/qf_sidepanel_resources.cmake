# The side panel's style sheet, check indicators, page-button icons and the option
# illustrations of the vectorisation options page, as an object library.
if(QF_BUILD_GUI)
  add_library(qf_sidepanel_resources OBJECT ${CMAKE_CURRENT_LIST_DIR}/sidepanel/qf_sidepanel.qrc)
  set_target_properties(qf_sidepanel_resources PROPERTIES AUTORCC ON)
  target_link_libraries(qf_sidepanel_resources PUBLIC Qt5::Core)
  # The program that painted the pictures; built only on request, its output is kept.
  add_executable(qf_sidepanel_imagegen EXCLUDE_FROM_ALL
    ${CMAKE_CURRENT_LIST_DIR}/sidepanel/generator/DrawSidePanelImages.cpp)
  target_link_libraries(qf_sidepanel_imagegen PRIVATE Qt5::Gui)
  # The widget library carries the bundle; the panel's code registers it by name, which
  # keeps the registration from being dropped from the static archive.
  if(TARGET qf_ui)
    target_link_libraries(qf_ui PUBLIC qf_sidepanel_resources)
  endif()
endif()

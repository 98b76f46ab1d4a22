# The seven built-in presets as compiled-in resources under ":/presets/". An object
# library, so that the resource registration is linked in wherever it is used
# (a static archive would drop the unreferenced registration object).
if(QF_BUILD_GUI)
  add_library(qf_presets OBJECT ${CMAKE_CURRENT_LIST_DIR}/qf_presets.qrc)
  set_target_properties(qf_presets PROPERTIES AUTORCC ON)
  target_link_libraries(qf_presets PUBLIC Qt5::Core)
endif()

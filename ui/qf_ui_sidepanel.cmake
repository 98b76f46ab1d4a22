# The side panel wizard with its pages, the options page and the save-preset dialog.
if(TARGET qf_ui)
  set(_qf_sidepanel_classes
    PanelPrompt QExtLabel QSliderWithPic QImageInfoGB QPresetGB QSPP
    QSPP1LoadImage QSPP2AdvancedMode QSPP2SimpleMode QSPP3AdvancedMode QSPP4SaveFile
    QPresetListWidget QSavePresetDlg TakePageOptions QSidePanel)
  foreach(_c ${_qf_sidepanel_classes})
    target_sources(qf_ui PRIVATE ${CMAKE_CURRENT_LIST_DIR}/${_c}.h ${CMAKE_CURRENT_LIST_DIR}/${_c}.cpp)
  endforeach()
endif()

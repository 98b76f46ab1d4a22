# The widgets of the user interface: the raster and vector views and their coordination,
# the option dialogs, the About box and the raster dialogs with their live preview.
if(QF_BUILD_GUI)
  set(_qf_ui_classes
    CScene CBorderOnOverView ReduceImage QView DrawThinLines QVecView CViewCoordinator
    CWheelOnlyWithFocus CBusyWork QColorButton QAboutDlg QVectorOptionsDlg QVecOptionsDXFDlg UiResources
    QRasterBaseDlg CRasterDestView QRasterConvertToBWDlg QRasterDespeckleDlg
    QRasterSpotRemoveDlg QRasterEDCODlg DetachedImageCopy)
  set(_qf_ui_sources ${CMAKE_CURRENT_LIST_DIR}/ColorFromRef.h)
  foreach(_c ${_qf_ui_classes})
    list(APPEND _qf_ui_sources ${CMAKE_CURRENT_LIST_DIR}/${_c}.h)
    if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/${_c}.cpp)
      list(APPEND _qf_ui_sources ${CMAKE_CURRENT_LIST_DIR}/${_c}.cpp)
    endif()
  endforeach()
  qf_library(qf_ui SOURCES ${_qf_ui_sources} DEPS qf_app Qt5::Widgets)
  # The pictures and the style sheet; the widgets register the bundle themselves.
  if(EXISTS ${PROJECT_SOURCE_DIR}/resources/qf_ui_resources.cmake)
    target_link_libraries(qf_ui PUBLIC qf_ui_resources)
  endif()
endif()

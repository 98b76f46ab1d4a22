# The colour palette reduction dialog and its swatch widget.
if(TARGET qf_ui)
  target_sources(qf_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/QPalWidget.h
    ${CMAKE_CURRENT_LIST_DIR}/QPalWidget.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QRasterColorPalDlg.h
    ${CMAKE_CURRENT_LIST_DIR}/QRasterColorPalDlg.cpp)
endif()

# The brightness, segmentation, smart-blur, Canny and Gaussian raster dialogs.
if(TARGET qf_ui)
  target_sources(qf_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/AddSliderRow.h
    ${CMAKE_CURRENT_LIST_DIR}/QRasterCorrectDlg.h
    ${CMAKE_CURRENT_LIST_DIR}/QRasterCorrectDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QRasterSegmentationDlg.h
    ${CMAKE_CURRENT_LIST_DIR}/QRasterSegmentationDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QRasterSmartBlurDlg.h
    ${CMAKE_CURRENT_LIST_DIR}/QRasterSmartBlurDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QRasterCannyDlg.h
    ${CMAKE_CURRENT_LIST_DIR}/QRasterCannyDlg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/QRasterGaussianDlg.h
    ${CMAKE_CURRENT_LIST_DIR}/QRasterGaussianDlg.cpp)
endif()

# Qt image conversions, black and white, despeckle and morphology.
if(QF_BUILD_GUI)
  qf_library(qf_raster
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/QImageToCxRaster.cpp
      ${CMAKE_CURRENT_LIST_DIR}/CxRasterToQImage.cpp
      ${CMAKE_CURRENT_LIST_DIR}/CGreyRowReader.cpp
      ${CMAKE_CURRENT_LIST_DIR}/CLocalMeanStream.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ImageToByteMatrix.cpp
      ${CMAKE_CURRENT_LIST_DIR}/SobelMagnitude.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ThresholdToBW.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ThresholdToBWCxRaster.cpp
      ${CMAKE_CURRENT_LIST_DIR}/OtsuThreshold.cpp
      ${CMAKE_CURRENT_LIST_DIR}/DespeckleBW.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ErodeDilateStep.cpp
      ${CMAKE_CURRENT_LIST_DIR}/RemapToPalette.cpp
      ${CMAKE_CURRENT_LIST_DIR}/GrowRegionFromSeed.cpp
      ${CMAKE_CURRENT_LIST_DIR}/CorrectBoundariesByTemplates.cpp
    DEPS qf_imagecore Qt5::Gui)
  if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/qf_rasterbase.cmake)
    target_link_libraries(qf_raster PUBLIC qf_rasterbase)
  endif()
endif()

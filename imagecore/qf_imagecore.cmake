# The raster image container: CxRaster, its information block and the file classes.
qf_library(qf_imagecore
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CxRaster.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CxRasterPixels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CxRasterSelection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CxRasterAlpha.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CxRasterDump.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CxIOFile.cpp
  DEPS qf_platform)

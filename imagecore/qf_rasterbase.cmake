# Raster buffers and colour utilities shared by the engine and the raster algorithms (no Qt).
qf_library(qf_rasterbase
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CArray2D.h
    ${CMAKE_CURRENT_LIST_DIR}/RasterBufferHelpers.h
    ${CMAKE_CURRENT_LIST_DIR}/RasterPixelRows.h
    ${CMAKE_CURRENT_LIST_DIR}/RasterColorUtils.h
    ${CMAKE_CURRENT_LIST_DIR}/PixelReaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PaletteColors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RowFlags.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BoxMeanFilter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DumpIndexGrid.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageToGrayMatrix.h
    ${CMAKE_CURRENT_LIST_DIR}/ImageToGrayMatrix.cpp
  DEPS qf_imagecore)

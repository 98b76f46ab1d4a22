# libtiff over CxFile: the client procedures of the TIFF codec and the GeoTIFF reader.
find_package(TIFF REQUIRED)
qf_library(qf_tifstream
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tif_stream.h
    ${CMAKE_CURRENT_LIST_DIR}/tif_stream.cpp
  DEPS qf_imagecore TIFF::TIFF)

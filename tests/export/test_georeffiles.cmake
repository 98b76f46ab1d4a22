# Georeference files (world files, control points, GeoTIFF keys) and the TIFF stream adapter.
find_package(TIFF REQUIRED)
find_path(GEOTIFF_TEST_INCLUDE_DIR geotiff.h PATH_SUFFIXES geotiff REQUIRED)
find_library(GEOTIFF_TEST_LIBRARY NAMES geotiff REQUIRED)
qf_test(test_georeffiles
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GeorefTestSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/test_GeorefFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_tif_stream.cpp
  DEPS qf_georeffiles qf_tifstream ${GEOTIFF_TEST_LIBRARY} TIFF::TIFF)
target_include_directories(test_georeffiles PRIVATE ${GEOTIFF_TEST_INCLUDE_DIR})

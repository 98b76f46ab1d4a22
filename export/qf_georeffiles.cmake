# Georeference files beside an image: control points, world files and GeoTIFF keys.
find_path(GEOTIFF_INCLUDE_DIR geotiff.h PATH_SUFFIXES geotiff REQUIRED)
find_library(GEOTIFF_LIBRARY NAMES geotiff REQUIRED)
qf_library(qf_georeffiles
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GeorefFiles.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GeorefFileNames.h
    ${CMAKE_CURRENT_LIST_DIR}/GeorefFileNames.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GeorefFileAccess.h
    ${CMAKE_CURRENT_LIST_DIR}/GeorefFileAccess.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GeoTiffGeoreference.h
    ${CMAKE_CURRENT_LIST_DIR}/GeoTiffGeoreference.cpp
  DEPS qf_georef qf_tifstream qf_platform ${GEOTIFF_LIBRARY})
target_include_directories(qf_georeffiles PRIVATE ${GEOTIFF_INCLUDE_DIR})

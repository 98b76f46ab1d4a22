# TIFF codec (libtiff through the CxFile stream adapter) and the JPEG 2000 family codec
# (OpenJPEG).
find_package(PkgConfig REQUIRED)
pkg_check_modules(QF_TIFFJ2K_OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
target_sources(qf_imagecodecs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterTIF.h
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterTIF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterTIFDecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterJAS.h
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterJAS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JasPlainFormats.h
  ${CMAKE_CURRENT_LIST_DIR}/JasPlainFormats.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RgbToBgr.h
  ${CMAKE_CURRENT_LIST_DIR}/RgbToBgr.cpp
  ${CMAKE_CURRENT_LIST_DIR}/J2kCompleteRows.h
  ${CMAKE_CURRENT_LIST_DIR}/J2kCompleteRows.cpp
  ${CMAKE_CURRENT_LIST_DIR}/J2kCodeBlocks.h
  ${CMAKE_CURRENT_LIST_DIR}/J2kCodeBlocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/J2kMarkers.h
  ${CMAKE_CURRENT_LIST_DIR}/J2kMarkers.cpp)
target_link_libraries(qf_imagecodecs PUBLIC qf_tifstream PkgConfig::QF_TIFFJ2K_OPENJP2 OpenMP::OpenMP_CXX)

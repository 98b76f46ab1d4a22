# PNG and JPEG codecs of the image library (libpng, libjpeg), with the JPEG section and
# EXIF reader/writer.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
target_sources(qf_imagecodecs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ExifRecord.h
  ${CMAKE_CURRENT_LIST_DIR}/JpegExifReader.h
  ${CMAKE_CURRENT_LIST_DIR}/JpegExifReader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterPNG.h
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterPNG.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterJPG.h
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterJPG.cpp)
target_link_libraries(qf_imagecodecs PUBLIC PNG::PNG JPEG::JPEG)

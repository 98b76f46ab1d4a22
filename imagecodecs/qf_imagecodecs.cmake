# The image library's members of CxRaster that the core uses: grey conversion, crop, channel
# split and combine, and saving (BMP encoder).
qf_library(qf_imagecodecs
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ColorSpaces.h
    ${CMAKE_CURRENT_LIST_DIR}/ColorSpaces.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConvertToGray.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Crop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChannelOps.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CxRasterBMP.h
    ${CMAKE_CURRENT_LIST_DIR}/CxRasterBMP.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageSave.cpp
  DEPS qf_imagecore)

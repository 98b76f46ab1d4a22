# Output side of the camera raw decoder: colour conversion, histogram and 8-bit table,
# rotation and stretch, and the PNM/TIFF/JPEG-thumbnail writers.
if(TARGET qf_rawdecoder)
  target_sources(qf_rawdecoder PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/rawd_output.h
    ${CMAKE_CURRENT_LIST_DIR}/ToneCurve.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HistogramWhiteGamma.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OutputProfile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OutputConversion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FlippedPixelIndex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FujiRotate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Stretch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TiffHeader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WriteFailure.cpp
    ${CMAKE_CURRENT_LIST_DIR}/JpegThumbWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PnmWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TiffImageWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WritePpmTiff.cpp)
endif()

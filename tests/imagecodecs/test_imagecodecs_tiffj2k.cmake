qf_test(test_imagecodecs_tiffj2k
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/TiffJ2kFixtures.h
    ${CMAKE_CURRENT_LIST_DIR}/test_TiffCodec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_Jpeg2000Codec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_J2kCodeBlocks.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_TiffJ2kExternal.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_TiffJ2kFuzz.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodecDataFiles.h
    ${CMAKE_CURRENT_LIST_DIR}/test_TiffReproducers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_PlainReproducers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_PlainTruncated.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_RgbToBgr.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_TiffCutRgbaPages.cpp
  DEPS qf_imagecodecs)

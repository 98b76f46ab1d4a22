# Camera raw codec: non-raw input, the stream table over CxFile, synthetic sensor files.
qf_test(test_imagecodecs_raw
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RawCodecFixtures.h
    ${CMAKE_CURRENT_LIST_DIR}/test_RawCodec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_RawDevelop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_RawThumbnails.cpp
  DEPS qf_imagecodecs qf_rawdecoder)
# Crafted and cut camera files: each case is bounded in time.
qf_test(test_imagecodecs_raw_hostile
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_RawHostile.cpp
  DEPS qf_imagecodecs qf_rawdecoder
  TIMEOUT 60)

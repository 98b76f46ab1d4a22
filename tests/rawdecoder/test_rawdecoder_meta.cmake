qf_test(test_rawdecoder_meta
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RawTestStream.h
    ${CMAKE_CURRENT_LIST_DIR}/MetaFileBuilder.h
    ${CMAKE_CURRENT_LIST_DIR}/test_RawMetaParsers.cpp
  DEPS qf_rawdecoder
  TIMEOUT 600)

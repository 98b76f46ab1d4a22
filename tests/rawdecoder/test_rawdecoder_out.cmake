qf_test(test_rawdecoder_out
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RawOutputFixture.h
    ${CMAKE_CURRENT_LIST_DIR}/test_RawOutputConversion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_RawOutputWriters.cpp
  DEPS qf_rawdecoder)

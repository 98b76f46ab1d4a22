qf_test(test_rawdecoder
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RawTestStream.h
    ${CMAKE_CURRENT_LIST_DIR}/LosslessJpegEncoder.h
    ${CMAKE_CURRENT_LIST_DIR}/test_RawReaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_RawNumbers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_BitReaderHuffman.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_LosslessJpeg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_RawIdentify.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_RawOptions.cpp
  DEPS qf_rawdecoder)

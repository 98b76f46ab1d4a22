# Identification of a hand-made DNG and its decode through the RAW codec.
qf_test(test_rawdecoder_ident
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RawTestStream.h
    ${CMAKE_CURRENT_LIST_DIR}/test_RawIdentifyDng.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_RawCameraFamilies.cpp
  DEPS qf_rawdecoder qf_imagecodecs)

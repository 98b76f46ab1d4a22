if(TARGET qf_rawdecoder)
  qf_test(test_rawdecoder_load3
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/RawTestStream.h
      ${CMAKE_CURRENT_LIST_DIR}/LoaderTestRig.h
      ${CMAKE_CURRENT_LIST_DIR}/test_LoadSony.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_LoadCanon.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_LoadSmal.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_LoadSmalEncode.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_LoadCanonSraw.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_LoadHostileGeometry.cpp
      ${CMAKE_CURRENT_LIST_DIR}/LosslessJpegEncoder.h
    DEPS qf_rawdecoder)
endif()

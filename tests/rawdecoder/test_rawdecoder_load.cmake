if(TARGET qf_rawdecoder)
  qf_test(test_rawdecoder_load
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/RawTestStream.h
      ${CMAKE_CURRENT_LIST_DIR}/LosslessJpegEncoder.h
      ${CMAKE_CURRENT_LIST_DIR}/LoaderTestRig.h
      ${CMAKE_CURRENT_LIST_DIR}/test_LoadPacked.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_LoadLjpegDng.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_LoadPanasonicOlympus.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_LoadNikonPentaxFuji.cpp
    DEPS qf_rawdecoder)
endif()

if(TARGET qf_rawdecoder)
  qf_test(test_rawdecoder_proc
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/RawProcFixture.h
      ${CMAKE_CURRENT_LIST_DIR}/test_RawDemosaic.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_RawCorrectionsScaling.cpp
    DEPS qf_rawdecoder OpenMP::OpenMP_CXX)
endif()

if(TARGET qf_rawdecoder)
  qf_test(test_rawdecoder_load2
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/test_LoadKodak.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_LoadPhaseOneLeaf.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_PhaseOneBounds.cpp
    DEPS qf_rawdecoder)
endif()

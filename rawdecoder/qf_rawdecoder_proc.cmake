# Processing steps of the camera raw decoder: raw corrections, denoising, scaling,
# demosaicing, median passes and highlight treatment.
if(TARGET qf_rawdecoder)
  target_sources(qf_rawdecoder PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/rawd_processing.h
    ${CMAKE_CURRENT_LIST_DIR}/RawProcSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/RawCorrections.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WaveletDenoise.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WhiteBalance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DemosaicBorderFill.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DemosaicBilinear.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DemosaicVng.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DemosaicPpg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DemosaicAhd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MedianFilter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Highlights.cpp)
  target_link_libraries(qf_rawdecoder PRIVATE OpenMP::OpenMP_CXX)
endif()

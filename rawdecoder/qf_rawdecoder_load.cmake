# Raw-data loaders of the camera raw decoder: lossless JPEG, DNG, Hasselblad, packed
# samples, Panasonic, Olympus, Nikon, Pentax and Fuji; model probes and thumbnail writers.
if(TARGET qf_rawdecoder)
  target_sources(qf_rawdecoder PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/rawd_loaders.h
    ${CMAKE_CURRENT_LIST_DIR}/LoaderSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/LoadLosslessJpeg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadDng.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadHasselblad.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadPacked.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadPanasonic.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadOlympus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadNikon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadPentax.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadFuji.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ThumbWriters.cpp)
endif()

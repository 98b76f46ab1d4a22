# Raw-data loaders of the camera raw decoder: Sony, SMaL and Canon.
if(TARGET qf_rawdecoder)
  target_sources(qf_rawdecoder PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/rawd_loaders3.h
    ${CMAKE_CURRENT_LIST_DIR}/LoadSony.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadSmal.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadCanon600.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadCanon10bit.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadCanonCompressed.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadCanonSraw.cpp)
endif()

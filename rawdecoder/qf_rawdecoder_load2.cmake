# Raw-data loaders of the camera raw decoder: Phase One (with its sensor corrections), Leaf,
# Kodak and QuickTake.
if(TARGET qf_rawdecoder)
  target_sources(qf_rawdecoder PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/rawd_loaders2.h
    ${CMAKE_CURRENT_LIST_DIR}/LoadPhaseOne.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SensorCorrections.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadLeaf.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadKodak.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadKodak262.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadKodak65000.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadKodakBand.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoadQuickTake.cpp)
endif()

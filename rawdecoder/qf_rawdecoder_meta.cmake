# Metadata parsers of the camera raw decoder: TIFF/EXIF/GPS/maker-note directories and the
# other raw containers.
if(TARGET qf_rawdecoder)
  target_sources(qf_rawdecoder PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/rawd_parsers.h
    ${CMAKE_CURRENT_LIST_DIR}/ParseSupport.h
    ${CMAKE_CURRENT_LIST_DIR}/ParserLoaders.h
    ${CMAKE_CURRENT_LIST_DIR}/ParseSupport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MetaReaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseTiffDirectory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseTiff.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseExif.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseGps.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseKodakIfd.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseMakerNote.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseJpegMarkers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseExternalJpeg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseCiff.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParsePhaseOne.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseLeafMos.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseFuji.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseImacon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WhiteBalanceDescramble.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseFoveon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseMinolta.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseRiff.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseSmal.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseCine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseRollei.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ParseSinarIa.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SinarFourShotLoader.cpp
  )
endif()

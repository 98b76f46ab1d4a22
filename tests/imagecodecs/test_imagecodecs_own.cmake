qf_test(test_imagecodecs_own
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/OwnCodecFixtures.h
    ${CMAKE_CURRENT_LIST_DIR}/test_GifCodec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_TgaPcxCodec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_IcoWbmpSka.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_WmfCodec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CodecDataFiles.h
    ${CMAKE_CURRENT_LIST_DIR}/test_CodecReproducers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MetafileBuilder.h
    ${CMAKE_CURRENT_LIST_DIR}/test_WmfPlayback.cpp
  DEPS qf_imagecodecs)
# Independent readers: Qt's image plugins and GDAL (skipped where missing); not in a build
# without Qt.
if(QF_BUILD_GUI)
  qf_test(test_imagecodecs_own_external
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/OwnCodecFixtures.h
      ${CMAKE_CURRENT_LIST_DIR}/test_OwnCodecExternal.cpp
    DEPS qf_imagecodecs Qt5::Gui)
endif()

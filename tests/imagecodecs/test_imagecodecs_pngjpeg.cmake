qf_test(test_imagecodecs_pngjpeg
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PngJpegFixtures.h
    ${CMAKE_CURRENT_LIST_DIR}/ExifBuilder.h
    ${CMAKE_CURRENT_LIST_DIR}/CodecDataFiles.h
    ${CMAKE_CURRENT_LIST_DIR}/test_PngCodec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_JpegCodec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_JpegExif.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_JpegTruncated.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_PngJpegFuzz.cpp
    # Qt's readers as references: not in a build without Qt.
    $<$<BOOL:${QF_BUILD_GUI}>:${CMAKE_CURRENT_LIST_DIR}/test_PngJpegExternal.cpp>
    ${CMAKE_CURRENT_LIST_DIR}/test_DamagedFiles.cpp
  DEPS qf_imagecodecs $<$<BOOL:${QF_BUILD_GUI}>:Qt5::Gui>
  # Damaged and hostile files must finish in moments; a hang fails the test.
  TIMEOUT 60)

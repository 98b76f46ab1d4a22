qf_test(test_imagecodecs_codecs
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BmpBuilder.h
    ${CMAKE_CURRENT_LIST_DIR}/test_CxMemFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_CxRowCursor.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_BmpCodec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_FormatDispatch.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_BmpExternal.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_BmpFuzz.cpp
  DEPS qf_imagecodecs)

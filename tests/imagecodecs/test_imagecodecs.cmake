qf_test(test_imagecodecs
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ImageFixtures.h
    ${CMAKE_CURRENT_LIST_DIR}/test_ConvertToGray.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_Crop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_ChannelOps.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_ColorSpaces.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_ColorAdjust.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_ImageSave.cpp
  DEPS qf_imagecodecs)

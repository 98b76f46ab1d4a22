qf_test(test_imagecodecs_pixelops
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/PixelOpsFixtures.h
    ${CMAKE_CURRENT_LIST_DIR}/test_Threshold.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_NeighbourhoodFilters.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_PointOps.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_GaussianBlur.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_Mix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_Fourier.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_FloodFill.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_Dither.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_DepthConversions.cpp
  DEPS qf_imagecodecs)

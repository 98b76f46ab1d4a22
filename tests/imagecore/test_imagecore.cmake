# Tests of the raster image container and its file classes.
qf_test(test_imagecore
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_CxRasterLifeCycle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_CxRasterPixels.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_CxRasterPlanes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_CxRasterLimits.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_CxIOFile.cpp
  DEPS qf_imagecore)

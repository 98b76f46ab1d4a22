qf_test(test_rasterbase
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_CArray2D.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_RasterColorUtils.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_ImageToGrayMatrix.cpp
  DEPS qf_rasterbase)

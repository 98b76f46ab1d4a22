if(QF_BUILD_GUI)
  qf_test(test_raster
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/test_QImageConversions.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_ThresholdToBW.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_Morphology.cpp
    DEPS qf_raster)
endif()

if(QF_BUILD_GUI)
  qf_test(test_raster_filters
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/FilterTestImages.h
      ${CMAKE_CURRENT_LIST_DIR}/test_GaussianFilters.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_Gradients.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_RegionMerge.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_SegmentImage.cpp
    DEPS qf_raster OpenMP::OpenMP_CXX)
endif()

if(QF_BUILD_GUI AND TARGET qf_raster)
  qf_test(test_raster_colors
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/test_ClusterColors.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_SmartBlur.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_MedianCut.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_MapToPalette.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_EdgePreservingFilters.cpp
    DEPS qf_raster OpenMP::OpenMP_CXX)
endif()

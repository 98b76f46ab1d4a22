# Gaussian kernels and smoothing, gradient operators, region merging and segmentation.
if(TARGET qf_raster)
  target_sources(qf_raster PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/GaussianKernel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GaussianConvolve.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GaussianBlurQImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GaussianSmooth.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ColorGradients.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SobelComponents.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegionMerge.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegionStatsFromImage.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MergeSmallRegions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemoveSmallRegions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SegmentByPalette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegionalMinima.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MostFrequentValue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MajorityFilter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegionMeanColors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RegionGrowing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SegmentImage.cpp)
  target_link_libraries(qf_raster PUBLIC qf_engine OpenMP::OpenMP_CXX)
endif()

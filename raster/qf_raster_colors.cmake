# Colour reduction: clustering, edge-preserving blurs, median cut and palette mapping.
if(TARGET qf_raster)
  target_sources(qf_raster PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/ClusterColors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SmartBlur.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MedianCut.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CorrectEdgeColors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MapToPalette.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SymmetricSmartBlur.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AnisotropicDiffusion.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BilateralFilter.cpp)
  target_link_libraries(qf_raster PUBLIC qf_engine OpenMP::OpenMP_CXX)
endif()

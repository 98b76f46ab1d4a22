# The vectorisation engine: raster matrix, chain-code outlines, thinning, skeleton
# chains, outline contours and region labelling.
qf_library(qf_engine SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CChainCont.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CVecEngine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetectOutlines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DetectOutlinesInBands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EngineMatrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FitOutlineCurve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageInk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InitCleanMatrix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/InitMatrixFromSmoothedOutlines.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LabelRegions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LabelRuns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutlineRoute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimplifyOutline.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkeletonToChains.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThickLinesToImage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ThinLayers.cpp
  DEPS qf_geometry qf_progress qf_options qf_rasterbase qf_imagecodecs qf_georef qf_platform OpenMP::OpenMP_CXX)

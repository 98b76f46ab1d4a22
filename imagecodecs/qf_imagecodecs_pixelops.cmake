# Pixel operations of the image library: thresholds, neighbourhood filters, point
# operations, Gaussian blur family, mixing, Fourier transforms, flood fill, dithering and
# depth conversions.
target_sources(qf_imagecodecs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/PixelOpsCommon.h
  ${CMAKE_CURRENT_LIST_DIR}/DepthConversions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Threshold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Dither.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PointOps.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NeighbourhoodFilters.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FloodFill.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fourier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GaussianBlur.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SmoothEdges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AdaptiveThreshold.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Fft2.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ColorAdjust.cpp
)

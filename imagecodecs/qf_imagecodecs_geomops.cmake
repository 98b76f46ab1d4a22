# Geometric operations of CxRaster: interpolated fetch and kernels, flips, turns, canvas,
# resampling, thumbnails, shear, polar warps and rotation.
target_sources(qf_imagecodecs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FloatPoint.h
  ${CMAKE_CURRENT_LIST_DIR}/FloatRect.h
  ${CMAKE_CURRENT_LIST_DIR}/GeometryHelpers.h
  ${CMAKE_CURRENT_LIST_DIR}/InterpolationKernels.h
  ${CMAKE_CURRENT_LIST_DIR}/InterpolationKernels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Interpolation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RowReversal.h
  ${CMAKE_CURRENT_LIST_DIR}/RowReversal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Flips.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QuarterTurns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ExpandCanvas.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Resample.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Thumbnail.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Shear.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PolarWarp.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Rotate.cpp
)

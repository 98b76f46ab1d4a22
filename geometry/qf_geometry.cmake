# Geometry data model: points, boxes, polylines, contours, arcs and their algorithms.
# C2DPoint.h stays header-only: qf_georef (below this library) uses it without linking.
qf_library(qf_geometry
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/C2DConvexHull.cpp
    ${CMAKE_CURRENT_LIST_DIR}/C2DPointArr.cpp
    ${CMAKE_CURRENT_LIST_DIR}/C2DParamPolyline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CircleIntersections.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CircularArcCubics.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ClosedPolylineCrossing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CubicBezier.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CVecArc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CVecCont.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CVecContAlgorithms.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CVecContGeoref.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExactOrientation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FitLineTotalLeastSquares.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SimplifyPolyline.cpp
  DEPS qf_georef qf_platform)

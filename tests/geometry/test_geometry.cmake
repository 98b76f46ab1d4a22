qf_test(test_geometry
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_C2DPoint.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_C2DBox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_SegmentDistance.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_C2DPointArr.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_CubicBezier.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_CubicArmsLeastSquares.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_C2DParamPolyline.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_CVecCont.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_CVecContAlgorithms.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_CVecArc.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_CircleIntersections.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_CircularArcCubics.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_ClosedPolylineCrossing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_FitLineTotalLeastSquares.cpp
  DEPS qf_geometry)

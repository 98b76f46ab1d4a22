# Window simplification of contours: the hull-measured windows against a full scan,
# and the exact turning test and convex hull they rest on.
qf_test(test_geometry_simplify
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_SimplifyPolyline.cpp
  DEPS qf_geometry
  TIMEOUT 120)

qf_test(test_imagecodecs_geomops
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/GeomFixtures.h
    ${CMAKE_CURRENT_LIST_DIR}/test_GeomInterpolation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_GeomFlipsTurns.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_GeomCanvas.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_GeomResample.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_GeomWarp.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_GeomRotate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_GeomFaults.cpp
  DEPS qf_imagecodecs)

find_package(PNG REQUIRED)
qf_test(test_export
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_SaveVectors.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_WriteDXF.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_WriteSVG.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_WritePostScript.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_WriteHPGL.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_WriteILDA.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_ArcGeometry.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_ExportHelpers.cpp
  DEPS qf_export PNG::PNG
  TIMEOUT 600)

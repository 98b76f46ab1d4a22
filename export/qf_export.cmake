# Save dispatcher and the vector writers (DXF through dxflib, SVG, EPS, Illustrator,
# HPGL, ILDA).
find_path(QF_DXFLIB_INCLUDE_DIR dxflib/dl_dxf.h REQUIRED)
find_library(QF_DXFLIB_LIBRARY NAMES dxflib REQUIRED)

qf_library(qf_export SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/EscapeXml.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FiniteContours.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ImageCornersExtent.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MakeIdsUnique.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MapArcToWorld.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NearestAciColor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PostScriptPage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaveFormatCode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SaveVectors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StripControlChars.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriteAI.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriteDXF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriteDxfObjects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriteEPS.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriteHPGL.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriteILDA.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WriteSVG.cpp
  DEPS qf_geometry qf_georef qf_progress qf_options qf_platform ${QF_DXFLIB_LIBRARY}
  OpenMP::OpenMP_CXX)
target_include_directories(qf_export SYSTEM PRIVATE ${QF_DXFLIB_INCLUDE_DIR})

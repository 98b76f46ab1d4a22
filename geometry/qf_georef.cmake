# Units, image resolution and the pixel-to-world transform. Sits below the geometry
# library and uses only its header-only point type.
qf_library(qf_georef SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CUnitsType.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CGeoTransform.cpp
  DEPS qf_platform)

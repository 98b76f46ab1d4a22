# Kestrum: shape file set writer for host programs. A shared library that links nothing of
# ours and exports only its C entry points (hidden visibility plus a version script, which
# also keeps the standard library's inline instantiations private).
add_library(Kestrum SHARED
  ${CMAKE_CURRENT_LIST_DIR}/ArcPoints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DbfRow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Kestrum.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LegacyFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportHook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShapeSet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SplitPath.cpp)
target_include_directories(Kestrum PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<INSTALL_INTERFACE:include>)
target_compile_definitions(Kestrum PRIVATE KESTRUM_BUILDING)
set_target_properties(Kestrum PROPERTIES
  AUTOMOC OFF AUTORCC OFF AUTOUIC OFF
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Kestrum.map
  PUBLIC_HEADER ${CMAKE_CURRENT_LIST_DIR}/Kestrum.h)
target_link_options(Kestrum PRIVATE
  -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/Kestrum.map -Wl,--no-undefined)
install(TARGETS Kestrum
  LIBRARY DESTINATION lib
  PUBLIC_HEADER DESTINATION include/shapeexport)

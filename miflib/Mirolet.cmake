# Mirolet: MIF/MID pair writer for host programs. A shared library that links nothing of
# ours and exports only its C entry points (hidden visibility plus a version script, which
# also keeps the standard library's inline instantiations private).
add_library(Mirolet SHARED
  ${CMAKE_CURRENT_LIST_DIR}/BoundsText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FixedSix.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MifPair.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Mirolet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ReportHook.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SplitPath.cpp)
target_include_directories(Mirolet PUBLIC
  $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
  $<INSTALL_INTERFACE:include>)
target_compile_definitions(Mirolet PRIVATE MIROLET_BUILDING)
set_target_properties(Mirolet PROPERTIES
  AUTOMOC OFF AUTORCC OFF AUTOUIC OFF
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON
  LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/Mirolet.map
  PUBLIC_HEADER ${CMAKE_CURRENT_LIST_DIR}/Mirolet.h)
target_link_options(Mirolet PRIVATE
  -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/Mirolet.map -Wl,--no-undefined)
install(TARGETS Mirolet
  LIBRARY DESTINATION lib
  PUBLIC_HEADER DESTINATION include/miflib)

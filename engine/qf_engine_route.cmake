# The centreline route (vectorisation mode 0) and the raster cleaners built on the
# engine: noise level, skeleton noise filter and spot removal.
target_sources(qf_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/NoiseLevel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SkeletonNoiseFilter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FilterSpots.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CenterlineRoute.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CentreOnStroke.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlaceOnMiddle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FullStops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoneCellDashes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/WedgeSpurs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepOnInk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CutInkLoops.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CenterlineRouteMembers.cpp)

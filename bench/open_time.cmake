# The open of a raster file up to the first painted window, and the raster save, timed step
# by step offscreen, for comparing with other readers run by a driver script.
if(QF_BUILD_GUI)
  add_executable(open_time ${CMAKE_CURRENT_LIST_DIR}/open_time.cpp)
  target_link_libraries(open_time PRIVATE qf_ui Qt5::Widgets)
endif()

# Throughput of the Qt image conversions, black and white, despeckle and morphology on a
# large scan.
if(QF_BUILD_GUI)
  add_executable(raster_bench ${CMAKE_CURRENT_LIST_DIR}/raster_bench.cpp)
  target_link_libraries(raster_bench PRIVATE qf_raster Qt5::Gui)
endif()

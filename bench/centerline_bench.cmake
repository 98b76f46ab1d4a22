# Stage-by-stage timing of the centreline route on a 1-bit image file.
if(QF_BUILD_GUI)
  add_executable(centerline_bench ${CMAKE_CURRENT_LIST_DIR}/centerline_bench.cpp)
  target_link_libraries(centerline_bench PRIVATE qf_engine qf_raster Qt5::Gui OpenMP::OpenMP_CXX)
endif()

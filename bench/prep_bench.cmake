# Wall and CPU time of one raster preparation command on an image file, run the way the
# document's dialog runs it with its default settings.
if(QF_BUILD_GUI)
  add_executable(prep_bench ${CMAKE_CURRENT_LIST_DIR}/prep_bench.cpp)
  target_link_libraries(prep_bench PRIVATE qf_raster qf_engine Qt5::Gui OpenMP::OpenMP_CXX)
endif()

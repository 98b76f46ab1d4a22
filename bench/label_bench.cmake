# Region labelling time on a synthetic class raster.
add_executable(label_bench ${CMAKE_CURRENT_LIST_DIR}/label_bench.cpp)
target_link_libraries(label_bench PRIVATE qf_engine OpenMP::OpenMP_CXX)

# Skeleton graph throughput (construction and tracing) on synthetic skeletons.
add_executable(graph_bench ${CMAKE_CURRENT_LIST_DIR}/graph_bench.cpp)
target_link_libraries(graph_bench PRIVATE qf_engine)

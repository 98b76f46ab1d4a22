# Outline-route throughput on a large 1-bit drawing (optionally through the document's
# vectorise and save drivers), and the generator of such drawings.
if(QF_BUILD_GUI)
  add_executable(vectorize_bench ${CMAKE_CURRENT_LIST_DIR}/vectorize_bench.cpp)
  target_link_libraries(vectorize_bench PRIVATE qf_app qf_engine qf_export Qt5::Gui OpenMP::OpenMP_CXX)
  add_executable(make_drawing ${CMAKE_CURRENT_LIST_DIR}/make_drawing.cpp ${CMAKE_CURRENT_LIST_DIR}/drawing_shapes.cpp
                 ${CMAKE_CURRENT_LIST_DIR}/centreline_kinds.cpp)
  target_link_libraries(make_drawing PRIVATE Qt5::Gui)
  target_include_directories(make_drawing PRIVATE ${PROJECT_SOURCE_DIR})
endif()

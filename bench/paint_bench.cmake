# Repaint times of the main vector view over a large vectorisation result, offscreen.
if(QF_BUILD_GUI)
  add_executable(paint_bench ${CMAKE_CURRENT_LIST_DIR}/paint_bench.cpp)
  target_link_libraries(paint_bench PRIVATE qf_ui Qt5::Widgets)
endif()

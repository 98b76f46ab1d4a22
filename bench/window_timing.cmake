# How the main window responds during its long commands on a large image, offscreen:
# progress reports, event-loop lateness, undo memory.
if(QF_BUILD_GUI)
  add_executable(window_timing ${CMAKE_CURRENT_LIST_DIR}/window_timing.cpp)
  target_link_libraries(window_timing PRIVATE qf_ui Qt5::Widgets)
endif()

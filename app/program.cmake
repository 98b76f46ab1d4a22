# The program QuillforgeLite: start-up here, the window from the user interface.
if(QF_BUILD_GUI)
  add_executable(QuillforgeLite ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
  target_link_libraries(QuillforgeLite PRIVATE qf_ui Qt5::Widgets)
endif()

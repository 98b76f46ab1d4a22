if(QF_BUILD_GUI)
  add_executable(QuillforgeLite main.cpp)
  target_link_libraries(QuillforgeLite PRIVATE Qt5::Widgets)
endif()

# The program QuillforgeLite. The main window here carries only what the application core
# needs of it.
if(QF_BUILD_GUI)
  add_executable(QuillforgeLite
    ${CMAKE_CURRENT_LIST_DIR}/main.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainWindow.h)
  target_link_libraries(QuillforgeLite PRIVATE qf_app Qt5::Widgets)
endif()

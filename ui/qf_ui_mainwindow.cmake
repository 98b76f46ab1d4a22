# The main window: construction, prompts and commands, added to the widget library.
if(TARGET qf_ui)
  target_sources(qf_ui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/MainWindow.h
    ${CMAKE_CURRENT_LIST_DIR}/MainWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainWindowPrompts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainWindowFileCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CheckedSaveFile.h
    ${CMAKE_CURRENT_LIST_DIR}/MainWindowViewCommands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainWindowRasterCommands.cpp)
endif()

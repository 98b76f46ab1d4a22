# Mirolet seen from its hosts: one test links the library, one loads it with dlopen.
qf_test(test_mirolet SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_mirolet.cpp DEPS Mirolet Threads::Threads)
qf_test(test_mirolet_dlopen SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_mirolet_dlopen.cpp
  DEPS ${CMAKE_DL_LIBS})
add_dependencies(test_mirolet_dlopen Mirolet)
target_compile_definitions(test_mirolet_dlopen PRIVATE MIROLET_LIBRARY="$<TARGET_FILE:Mirolet>")
foreach(_t test_mirolet test_mirolet_dlopen)
  set_target_properties(${_t} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
endforeach()

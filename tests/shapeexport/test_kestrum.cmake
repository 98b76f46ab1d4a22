# Kestrum seen from its hosts: one test links the library, one loads it with dlopen.
qf_test(test_kestrum SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kestrum.cpp DEPS Kestrum)
qf_test(test_kestrum_dlopen SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_kestrum_dlopen.cpp
  DEPS ${CMAKE_DL_LIBS})
add_dependencies(test_kestrum_dlopen Kestrum)
target_compile_definitions(test_kestrum_dlopen PRIVATE KESTRUM_LIBRARY="$<TARGET_FILE:Kestrum>")
foreach(_t test_kestrum test_kestrum_dlopen)
  set_target_properties(${_t} PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)
endforeach()

# qf_library(NAME SOURCES... [DEPS ...]): a static library of one subsystem folder.
# Includes are written from the source root ("imagecore/CxRaster.h").
function(qf_library name)
  cmake_parse_arguments(QL "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${QL_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(QL_DEPS)
    target_link_libraries(${name} PUBLIC ${QL_DEPS})
  endif()
endfunction()

# qf_test(NAME SOURCES... DEPS ... [TIMEOUT s] [ENV ...] [LABEL l]): one GoogleTest program;
# each test case becomes a CTest test, discovered when CTest runs so builds stay fast.
function(qf_test name)
  cmake_parse_arguments(QT "" "TIMEOUT;LABEL" "SOURCES;DEPS;ENV" ${ARGN})
  if(NOT QT_TIMEOUT)
    set(QT_TIMEOUT 300)
  endif()
  add_executable(${name} ${QT_SOURCES})
  target_link_libraries(${name} PRIVATE ${QT_DEPS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE QF_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(props TIMEOUT ${QT_TIMEOUT})
  list(APPEND QT_ENV "QF_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
  set(label "")
  if(QT_LABEL)
    set(label LABELS ${QT_LABEL})
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES TIMEOUT ${QT_TIMEOUT} ENVIRONMENT "${QT_ENV}" ${label})
endfunction()

# Folders shared by several libraries include one fragment per library: <target>.cmake.
macro(qf_include_fragments)
  file(GLOB _qf_frags CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT _qf_frags)
  foreach(_f ${_qf_frags})
    include(${_f})
  endforeach()
endmacro()

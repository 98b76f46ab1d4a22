if(QF_BUILD_GUI)
  qf_test(test_app
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/test_CUndoStack.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_CVecDoc.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_QuitOnTerminate.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_StoredResolution.cpp
      ${CMAKE_CURRENT_LIST_DIR}/test_VectorFidelity.cpp
    DEPS qf_app)
endif()

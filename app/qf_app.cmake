# Application core: documents, undo history, vectorise and save drivers, the UI seam.
if(QF_BUILD_GUI)
  qf_library(qf_app
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/CAppUi.cpp
      ${CMAKE_CURRENT_LIST_DIR}/CUndoStack.cpp
      ${CMAKE_CURRENT_LIST_DIR}/MainWindowProgress.cpp
      ${CMAKE_CURRENT_LIST_DIR}/VectorizeImage.cpp
      ${CMAKE_CURRENT_LIST_DIR}/CDoc.cpp
      ${CMAKE_CURRENT_LIST_DIR}/ReadBinaryPbm.cpp
      ${CMAKE_CURRENT_LIST_DIR}/BmpRowsPresent.cpp
      ${CMAKE_CURRENT_LIST_DIR}/JpegEndPresent.cpp
      ${CMAKE_CURRENT_LIST_DIR}/GifFirstImagePresent.cpp
      ${CMAKE_CURRENT_LIST_DIR}/StoredResolution.cpp
      ${CMAKE_CURRENT_LIST_DIR}/CVecDoc.cpp
      ${CMAKE_CURRENT_LIST_DIR}/NumericLocale.cpp
      ${CMAKE_CURRENT_LIST_DIR}/QuitOnTerminate.cpp
      ${CMAKE_CURRENT_LIST_DIR}/QuitOnTerminate.h
      ${CMAKE_CURRENT_LIST_DIR}/WaitCursor.h
    DEPS qf_settings qf_engine qf_raster qf_export qf_platform Qt5::Gui)
endif()

# Camera raw codec of the image library: drives the camera raw decoder over a CxFile.
if(TARGET qf_imagecodecs)
  target_sources(qf_imagecodecs PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/RawStreamTable.h
    ${CMAKE_CURRENT_LIST_DIR}/RawStreamTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RawDevelop.h
    ${CMAKE_CURRENT_LIST_DIR}/RawDevelop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CxRasterRAW.h
    ${CMAKE_CURRENT_LIST_DIR}/CxRasterRAW.cpp)
  target_link_libraries(qf_imagecodecs PUBLIC qf_rawdecoder)
endif()

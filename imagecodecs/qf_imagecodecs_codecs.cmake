# Format dispatch, memory file, row cursor and the BMP decoder of the image library.
target_sources(qf_imagecodecs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CxMemFile.h
  ${CMAKE_CURRENT_LIST_DIR}/CxMemFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRowCursor.h
  ${CMAKE_CURRENT_LIST_DIR}/CxRowCursor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterBMPDecode.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormatDispatch.h
  ${CMAKE_CURRENT_LIST_DIR}/FormatDispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EncodeRgba.cpp)

# The format dispatch calls every codec class compiled into the library: once all fragments
# of this folder have added their sources, each CxRaster<NAME>*.cpp among them defines
# QF_CODEC_<NAME> for the dispatch (for example CxRasterGIF.cpp gives QF_CODEC_GIF).
function(qf_imagecodecs_dispatch_codecs)
  get_target_property(sources qf_imagecodecs SOURCES)
  foreach(name GIF JPG PNG ICO TIF TGA PCX WBMP WMF JAS SKA RAW)
    foreach(source ${sources})
      if(source MATCHES "/CxRaster${name}[A-Za-z0-9_]*\\.cpp$")
        set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/FormatDispatch.cpp
                     APPEND PROPERTY COMPILE_DEFINITIONS QF_CODEC_${name}=1)
        break()
      endif()
    endforeach()
  endforeach()
endfunction()
cmake_language(DEFER CALL qf_imagecodecs_dispatch_codecs)

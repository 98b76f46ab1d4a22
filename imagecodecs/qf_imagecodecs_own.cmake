# The image library's own small codecs: GIF (with its code-stream writers), TGA, PCX, icons
# and cursors, WBMP, SKA, and metafiles (played back on platform/GdiCanvas).
target_sources(qf_imagecodecs PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CodecGuards.h
  ${CMAKE_CURRENT_LIST_DIR}/GifCodeStream.h
  ${CMAKE_CURRENT_LIST_DIR}/GifCodeStream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterGIF.h
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterGIF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterTGA.h
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterTGA.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterPCX.h
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterPCX.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterICO.h
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterICO.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterWBMP.h
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterWBMP.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterSKA.h
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterSKA.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterWMF.h
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterWMF.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterWMFPlayer.h
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterWMFPlayer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterWMFEmf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterWMFWmf.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CxRasterWMFDib.cpp)

# Camera raw decoder: plain C++ over one context record (no Qt).
qf_library(qf_rawdecoder
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/rawd_context.h
    ${CMAKE_CURRENT_LIST_DIR}/RawDecoderContext.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RawOptions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UsageText.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RawFailures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RawReaders.h
    ${CMAKE_CURRENT_LIST_DIR}/RawReaders.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FilterColours.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BitReader.h
    ${CMAKE_CURRENT_LIST_DIR}/BitReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Huffman.h
    ${CMAKE_CURRENT_LIST_DIR}/Huffman.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LosslessJpeg.h
    ${CMAKE_CURRENT_LIST_DIR}/LosslessJpeg.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CameraTables.h
    ${CMAKE_CURRENT_LIST_DIR}/CameraTables.cpp
    ${CMAKE_CURRENT_LIST_DIR}/IdentifyCamera.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CameraChain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FramePlausibility.cpp
  DEPS qf_platform)

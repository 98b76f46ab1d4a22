# The writers' output held byte for byte to dxflib's own writer and to reference files
# written before the output was reworked for speed.
qf_test(test_export_bytes
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_DxfBytes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/test_TextBytes.cpp
  DEPS qf_export PNG::PNG)

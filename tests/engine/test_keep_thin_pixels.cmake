# The thin-pixel check of drawn runs against its literal form.
qf_test(test_keep_thin_pixels
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/test_keep_thin_pixels.cpp
  DEPS qf_engine
  TIMEOUT 120)

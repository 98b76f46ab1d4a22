# Decode speed of large JPEG, PNG and G4 TIFF files, against ImageMagick when it is there.
add_executable(codec_bench ${CMAKE_CURRENT_LIST_DIR}/codec_bench.cpp)
target_link_libraries(codec_bench PRIVATE qf_imagecodecs)

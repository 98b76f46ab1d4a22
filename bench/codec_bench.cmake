# Decode time and peak memory of large JPEG, PNG, PPM and G4 TIFF files, a process each,
# against ImageMagick (with and without its memory limits raised) and Pillow.
add_executable(codec_bench ${CMAKE_CURRENT_LIST_DIR}/codec_bench.cpp)
target_link_libraries(codec_bench PRIVATE qf_imagecodecs)

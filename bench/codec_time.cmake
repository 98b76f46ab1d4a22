# One timed decode or encode of a file by this library, for comparing with other tools run
# by a driver script on the same files.
add_executable(codec_time ${CMAKE_CURRENT_LIST_DIR}/codec_time.cpp)
target_link_libraries(codec_time PRIVATE qf_imagecodecs)

# One timed write of a large generated drawing through the shape file set or MIF/MID
# library, for comparing with GDAL writing the same features from a driver script.
add_executable(shapemif_time ${CMAKE_CURRENT_LIST_DIR}/shapemif_time.cpp)
target_link_libraries(shapemif_time PRIVATE Kestrum Mirolet)
target_include_directories(shapemif_time PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(shapemif_time PROPERTIES AUTOMOC OFF AUTORCC OFF AUTOUIC OFF)

# The main window's frame tick and memo lines, the whole window shown.
add_executable(bench_station ${CMAKE_CURRENT_LIST_DIR}/bench_station.cpp)
target_link_libraries(bench_station PRIVATE station_app SDL2::SDL2 Qt6::Test benchmark::benchmark)
set_target_properties(bench_station PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

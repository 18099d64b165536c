# The direction input's Update, once per displayed frame.
add_executable(bench_input ${CMAKE_CURRENT_LIST_DIR}/bench_input.cpp)
target_link_libraries(bench_input PRIVATE input SDL2::SDL2 Qt6::Test benchmark::benchmark)
set_target_properties(bench_input PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

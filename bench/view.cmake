# The view's frame cost (Google Benchmark) and its pacing by the vertical
# blank (a plain program: run it under Xvfb with QT_QPA_PLATFORM=xcb).
foreach(program bench_view bench_view_pacing)
  add_executable(${program} ${CMAKE_CURRENT_LIST_DIR}/${program}.cpp)
  target_link_libraries(${program} PRIVATE dxview Qt6::Test)
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endforeach()
target_link_libraries(bench_view PRIVATE benchmark::benchmark)
target_link_libraries(bench_view_pacing PRIVATE PkgConfig::XCB)

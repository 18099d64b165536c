# Against the plain blocking exchange of the net tests' own helpers.
add_executable(bench_net ${CMAKE_CURRENT_LIST_DIR}/bench_net.cpp
  ${PROJECT_SOURCE_DIR}/tests/net/PlainSockets.h ${PROJECT_SOURCE_DIR}/tests/net/PlainSockets.cpp)
target_include_directories(bench_net PRIVATE ${PROJECT_SOURCE_DIR}/tests/net)
target_link_libraries(bench_net PRIVATE net benchmark::benchmark GTest::gtest)
set_target_properties(bench_net PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

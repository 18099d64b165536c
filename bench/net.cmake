# Minimal servers of the same protocol, and the net tests' plain sockets, to
# measure the station against.
add_library(reference_servers STATIC ${CMAKE_CURRENT_LIST_DIR}/ReferenceServers.h ${CMAKE_CURRENT_LIST_DIR}/AllowLists.h
  ${CMAKE_CURRENT_LIST_DIR}/ReferenceServers.cpp
  ${PROJECT_SOURCE_DIR}/tests/net/PlainSockets.h ${PROJECT_SOURCE_DIR}/tests/net/PlainSockets.cpp)
target_include_directories(reference_servers PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(reference_servers PUBLIC net GTest::gtest)

add_executable(bench_net ${CMAKE_CURRENT_LIST_DIR}/bench_net.cpp)
target_link_libraries(bench_net PRIVATE reference_servers benchmark::benchmark)
set_target_properties(bench_net PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

# Plain programs that print their own figures (see the README, "Benchmarks").
add_executable(bench_exchange ${CMAKE_CURRENT_LIST_DIR}/bench_exchange.cpp)
target_link_libraries(bench_exchange PRIVATE station_app reference_servers Qt6::Test)
add_executable(bench_burst ${CMAKE_CURRENT_LIST_DIR}/bench_burst.cpp)
target_link_libraries(bench_burst PRIVATE reference_servers)
set_target_properties(bench_exchange bench_burst PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

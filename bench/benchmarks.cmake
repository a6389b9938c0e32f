add_executable(gos_bench_pool ${CMAKE_CURRENT_LIST_DIR}/pool_bench.cpp)
target_link_libraries(gos_bench_pool PRIVATE game_objects_serialization benchmark::benchmark benchmark::benchmark_main)
gos_strict_warnings(gos_bench_pool)
list(APPEND GOS_BENCHMARKS gos_bench_pool)

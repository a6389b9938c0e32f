add_executable(gos_bench_pool ${CMAKE_CURRENT_LIST_DIR}/pool_bench.cpp)
target_link_libraries(gos_bench_pool PRIVATE game_objects_serialization benchmark::benchmark benchmark::benchmark_main)
gos_strict_warnings(gos_bench_pool)
list(APPEND GOS_BENCHMARKS gos_bench_pool)
add_executable(gos_bench_descriptors ${CMAKE_CURRENT_LIST_DIR}/descriptors_bench.cpp)
target_link_libraries(gos_bench_descriptors PRIVATE game_objects_serialization benchmark::benchmark benchmark::benchmark_main)
gos_strict_warnings(gos_bench_descriptors)
list(APPEND GOS_BENCHMARKS gos_bench_descriptors)

# Figures with their baselines; every program shares the seeded input generator and the heap
# accounting (which replaces the global operator new, so it is compiled into each program).
add_library(gos_bench_inputs OBJECT ${CMAKE_CURRENT_LIST_DIR}/generate_inputs.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_support.cpp)
target_include_directories(gos_bench_inputs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(gos_bench_inputs PUBLIC game_objects_serialization_host pugixml::pugixml)
gos_strict_warnings(gos_bench_inputs)

function(gos_add_figure_bench name source)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${source} $<TARGET_OBJECTS:gos_bench_inputs>)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE game_objects_serialization_host game_objects_serialization pugixml::pugixml
                        Boost::headers benchmark::benchmark benchmark::benchmark_main)
  gos_strict_warnings(${name})
  list(APPEND GOS_BENCHMARKS ${name})
  set(GOS_BENCHMARKS ${GOS_BENCHMARKS} PARENT_SCOPE)
endfunction()

gos_add_figure_bench(gos_bench_load load_bench.cpp)
gos_add_figure_bench(gos_bench_sections sections_bench.cpp)
gos_add_figure_bench(gos_bench_overrides overrides_bench.cpp)
add_executable(gos_bench_hierarchy ${CMAKE_CURRENT_LIST_DIR}/hierarchy_bench.cpp)
target_link_libraries(gos_bench_hierarchy PRIVATE game_objects_serialization benchmark::benchmark benchmark::benchmark_main)
gos_strict_warnings(gos_bench_hierarchy)
list(APPEND GOS_BENCHMARKS gos_bench_hierarchy)
gos_add_figure_bench(gos_bench_prefab prefab_bench.cpp)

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
target_link_libraries(gos_bench_inputs PUBLIC game_objects_serialization_host pugixml::pugixml Boost::headers)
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
gos_add_figure_bench(gos_bench_catalogue catalogue_bench.cpp)
# The scale curves run on the sample game module's types: the program loads the module as gos
# does, and its types register as it loads.
if(TARGET gos_sample_module)
  gos_add_figure_bench(gos_bench_scale scale_bench.cpp)
  target_link_libraries(gos_bench_scale PRIVATE ${CMAKE_DL_LIBS})
  target_compile_definitions(gos_bench_scale PRIVATE GOS_SAMPLE_MODULE="$<TARGET_FILE:gos_sample_module>")
  add_dependencies(gos_bench_scale gos_sample_module)
endif()

# Inputs of the whole-process figures at scale.
add_executable(gos_bench_generate_sample ${CMAKE_CURRENT_LIST_DIR}/generate_sample_prefab.cpp $<TARGET_OBJECTS:gos_bench_inputs>)
target_include_directories(gos_bench_generate_sample PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(gos_bench_generate_sample PRIVATE game_objects_serialization_host pugixml::pugixml)
gos_strict_warnings(gos_bench_generate_sample)
add_executable(gos_bench_process ${CMAKE_CURRENT_LIST_DIR}/process_baselines.cpp $<TARGET_OBJECTS:gos_bench_inputs>)
target_include_directories(gos_bench_process PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(gos_bench_process PRIVATE game_objects_serialization_host pugixml::pugixml Boost::headers)
gos_strict_warnings(gos_bench_process)

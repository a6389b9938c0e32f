gos_add_test(gos_host_block_pool_tests
  ${CMAKE_CURRENT_LIST_DIR}/block_arena_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/block_pool_test.cpp)

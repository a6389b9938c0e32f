gos_add_test(gos_prefab_tests
  ${CMAKE_CURRENT_LIST_DIR}/prefab/prefab_instance_test.cpp)

gos_add_test(gos_host_core_tests
  ${CMAKE_CURRENT_LIST_DIR}/core_test.cpp)

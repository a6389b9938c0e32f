gos_add_test(gos_host_framework_tests
  ${CMAKE_CURRENT_LIST_DIR}/framework_test.cpp)

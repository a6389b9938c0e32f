gos_add_test(gos_host_reflection_tests
  ${CMAKE_CURRENT_LIST_DIR}/variant_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reflection_test.cpp)

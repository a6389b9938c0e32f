gos_add_test(gos_descriptors_tests
  ${CMAKE_CURRENT_LIST_DIR}/descriptors/configuration_functions_test.cpp)

gos_add_test(gos_component_library_tests
  ${CMAKE_CURRENT_LIST_DIR}/component_library_test.cpp)

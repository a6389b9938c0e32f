gos_add_test(gos_host_data_section_tests
  ${CMAKE_CURRENT_LIST_DIR}/data_section_test.cpp)

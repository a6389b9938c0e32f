gos_add_test(gos_host_data_section_tests
  ${CMAKE_CURRENT_LIST_DIR}/data_section_test.cpp)
# expat, an independent XML parser, checks that renderings are XML that other tools accept.
find_package(EXPAT REQUIRED)
target_link_libraries(gos_host_data_section_tests PRIVATE EXPAT::EXPAT)

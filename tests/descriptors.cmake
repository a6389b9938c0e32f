gos_add_test(gos_descriptors_tests
  ${CMAKE_CURRENT_LIST_DIR}/descriptors/configuration_functions_test.cpp)
gos_add_test(gos_descriptors_instantiation_tests
  ${CMAKE_CURRENT_LIST_DIR}/descriptors/component_descriptor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/descriptors/links_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/descriptors/game_object_descriptor_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/descriptors/instantiation_test.cpp)

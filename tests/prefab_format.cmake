gos_add_test(gos_prefab_format_tests
  ${CMAKE_CURRENT_LIST_DIR}/prefab_format/property_item_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prefab_format/component_item_test.cpp)

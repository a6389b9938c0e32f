gos_add_test(gos_prefab_format_tests
  ${CMAKE_CURRENT_LIST_DIR}/prefab_format/property_item_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prefab_format/component_item_test.cpp)
gos_add_test(gos_prefab_document_tests
  ${CMAKE_CURRENT_LIST_DIR}/prefab_format/prefab_format_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prefab_format/nested_assets_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prefab_format/prefab_road_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prefab_format/prefab_editor_test.cpp)

gos_add_test(gos_catalogue_tests
  ${CMAKE_CURRENT_LIST_DIR}/xml_serialize_components/component_serializer_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_serialize_components/vse_component_item_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_serialize_components/vse_property_item_test.cpp)
# The catalogue of the sample registry, compared as text.
target_compile_definitions(gos_catalogue_tests PRIVATE
  GOS_CATALOGUE_EXPECTED_FILE="${CMAKE_CURRENT_LIST_DIR}/xml_serialize_components/expected_catalogue.xml")

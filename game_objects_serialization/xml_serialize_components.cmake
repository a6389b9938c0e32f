# The component catalogue for the visual script editor: serializer, entries and gathering passes.
list(APPEND GOS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/xml_serialize_components.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_serialize_components_items.cpp)

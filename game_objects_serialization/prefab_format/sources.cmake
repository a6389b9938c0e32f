list(APPEND GOS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/prefab_format_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/property_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/component_item.cpp)

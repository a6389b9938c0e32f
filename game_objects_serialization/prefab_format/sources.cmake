list(APPEND GOS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/prefab_format_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/property_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/component_item.cpp)
list(APPEND GOS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/game_object_data.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_object_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/component_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/component_pool_storage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prefab_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/nested_assets_walk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prefab_editor.cpp)

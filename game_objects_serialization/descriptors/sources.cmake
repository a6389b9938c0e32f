list(APPEND GOS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/component_descriptor.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail/prefab_values.cpp
  ${CMAKE_CURRENT_LIST_DIR}/detail/override_cache.cpp)
list(APPEND GOS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/configuration_functions.cpp)
list(APPEND GOS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/links.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_object_descriptor.cpp)
list(APPEND GOS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/hierarchy_component.cpp)

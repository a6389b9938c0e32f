# The component framework: entry point and services, component type ids, script and network
# service interfaces, worlds with their game objects, components and hierarchy, links.
list(APPEND GOS_HOST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/framework/service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/network_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/script_component_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/script_parameter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/component_types.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/game_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/component.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/game_object_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/hierarchy_manager.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/world.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/link_config.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/entry_point.cpp)

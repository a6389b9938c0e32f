gos_add_test(gos_host_world_tests
  ${CMAKE_CURRENT_LIST_DIR}/world_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_object_manager_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/hierarchy_manager_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/link_config_test.cpp)

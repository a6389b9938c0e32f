list(APPEND GOS_TEST_COMMON_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sample_types.cpp)
list(APPEND GOS_TEST_COMMON_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/link_types.cpp
  ${CMAKE_CURRENT_LIST_DIR}/round_trip_config.cpp)
list(APPEND GOS_TEST_COMMON_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sample_components.cpp)
list(APPEND GOS_TEST_COMMON_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/script_component_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/catalogue_types.cpp)

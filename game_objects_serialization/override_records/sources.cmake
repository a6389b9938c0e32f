list(APPEND GOS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/component_override_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/game_object_override_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/override_records.cpp
  ${CMAKE_CURRENT_LIST_DIR}/override_records_internal.cpp)

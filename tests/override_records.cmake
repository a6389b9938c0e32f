gos_add_test(gos_override_records_tests
  ${CMAKE_CURRENT_LIST_DIR}/override_records/component_override_records_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/override_records/game_object_override_records_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/override_records/override_records_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/override_records/override_records_format_test.cpp)

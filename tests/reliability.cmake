gos_add_test(gos_reliability_tests
  ${CMAKE_CURRENT_LIST_DIR}/reliability/hostile_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliability/findings_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliability/missing_meta_test.cpp

  ${CMAKE_CURRENT_LIST_DIR}/reliability/text_round_trip_test.cpp)

gos_add_test(gos_reliability_tests
  ${CMAKE_CURRENT_LIST_DIR}/reliability/hostile_input_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reliability/fuzz_findings_test.cpp)

# The consumer project built against the installed package, as a user builds it.
set(GOS_CONSUMER_FLAGS "")
if(GOS_SANITIZE)
  set(GOS_CONSUMER_FLAGS "-fsanitize=address,undefined -fno-omit-frame-pointer")
endif()
add_test(NAME gos_consumer
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/consumer/run_consumer.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}
                 ${CMAKE_CURRENT_BINARY_DIR}/consumer ${CMAKE_BUILD_TYPE} ${CMAKE_CXX_COMPILER} "${GOS_CONSUMER_FLAGS}")
set_tests_properties(gos_consumer PROPERTIES TIMEOUT 600)

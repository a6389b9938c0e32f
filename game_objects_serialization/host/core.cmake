list(APPEND GOS_HOST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/uuid.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smart_pointer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/binary_block.cpp
  ${CMAKE_CURRENT_LIST_DIR}/debug_message.cpp
  ${CMAKE_CURRENT_LIST_DIR}/string_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stack_tracker.cpp
  ${CMAKE_CURRENT_LIST_DIR}/profiler.cpp)

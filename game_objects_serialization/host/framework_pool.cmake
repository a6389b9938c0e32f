list(APPEND GOS_HOST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/framework/block_arena.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/block_pool.cpp
  ${CMAKE_CURRENT_LIST_DIR}/framework/component_storage.cpp)

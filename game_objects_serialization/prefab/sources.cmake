list(APPEND GOS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/prefab.cpp
  ${CMAKE_CURRENT_LIST_DIR}/prefab_instance.cpp)

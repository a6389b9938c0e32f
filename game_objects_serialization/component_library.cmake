list(APPEND GOS_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/component_library.cpp)

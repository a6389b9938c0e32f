list(APPEND GOS_HOST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/data_section.cpp
  ${CMAKE_CURRENT_LIST_DIR}/file_utils.cpp
  ${CMAKE_CURRENT_LIST_DIR}/xml_text.cpp)

list(APPEND GOS_HOST_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/reflection/annotations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reflection/base_classes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reflection/builtin_meta_objects.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reflection/dynamic_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reflection/meta_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reflection/object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reflection/reflected_object.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reflection/type_name.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reflection/variant.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reflection/variant_converter.cpp)

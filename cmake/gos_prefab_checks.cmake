# gos_add_prefab_checks(<target> PREFABS <prefab>... [MODULES <module>...] [ROOT <dir>])
#
# Checks prefabs in the build: one build step per prefab runs `gos validate` on it and writes a
# stamp when it finds no problem; <target> (built by default) depends on every stamp. Each step
# reads the depfile gos writes (the prefab and every prefab nested in it, at any depth), so editing
# a nested prefab re-checks exactly the prefabs that nest it, and a step that found problems runs
# again on the next build. A problem fails the build with gos's own line for it: file, line,
# column, game object, component and property.
#
#   PREFABS  the prefab files, relative to the current source folder unless absolute
#   MODULES  the game modules whose component types the prefabs use: targets of this project
#            (a change rebuilds the module, then re-checks) or files. None: only the library's
#            own types are known.
#   ROOT     the folder nested prefab paths inside prefabs are taken from; the current source
#            folder by default
#
# Needs the gos tool: game_objects_serialization::gos, installed and exported with the package.
function(gos_add_prefab_checks target)
  cmake_parse_arguments(PARSE_ARGV 1 GOS "" "ROOT" "PREFABS;MODULES")
  if(GOS_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "gos_add_prefab_checks: unexpected arguments: ${GOS_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT GOS_PREFABS)
    message(FATAL_ERROR "gos_add_prefab_checks: no PREFABS given for ${target}")
  endif()
  if(NOT TARGET game_objects_serialization::gos)
    message(FATAL_ERROR "gos_add_prefab_checks: the gos tool (game_objects_serialization::gos) is not "
                        "available; the package was built without its tools")
  endif()
  if(NOT DEFINED GOS_ROOT)
    set(GOS_ROOT ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  # Absolute paths throughout: the depfiles then mean the same from any folder a build runs in.
  cmake_path(ABSOLUTE_PATH GOS_ROOT BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)

  set(module_arguments --no-default-module)
  set(module_files "")
  foreach(module IN LISTS GOS_MODULES)
    if(TARGET ${module})
      list(APPEND module_arguments --module $<TARGET_FILE:${module}>)
      list(APPEND module_files ${module})
    else()
      cmake_path(ABSOLUTE_PATH module BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
      list(APPEND module_arguments --module ${module})
      list(APPEND module_files ${module})
    endif()
  endforeach()

  set(prefabs "")
  foreach(prefab IN LISTS GOS_PREFABS)
    cmake_path(ABSOLUTE_PATH prefab BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    list(APPEND prefabs "${prefab}")
  endforeach()
  list(REMOVE_DUPLICATES prefabs)

  set(stamps "")
  set(stamp_folder ${CMAKE_CURRENT_BINARY_DIR}/${target}.prefab_checks)
  foreach(prefab IN LISTS prefabs)
    # One stamp per prefab, named after its path below the source folder so that two prefabs of
    # the same name in different folders keep apart; paths that read the same as identifiers
    # ("a b" and "a_b") are told apart by a hash of the path.
    cmake_path(RELATIVE_PATH prefab BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} OUTPUT_VARIABLE name)
    string(REPLACE "../" "__/" name "${name}")
    string(MAKE_C_IDENTIFIER "${name}" name)
    set(stamp ${stamp_folder}/${name}.checked)
    if(stamp IN_LIST stamps)
      string(SHA1 hash "${prefab}")
      string(SUBSTRING ${hash} 0 12 hash)
      set(stamp ${stamp_folder}/${name}_${hash}.checked)
    endif()
    add_custom_command(
      OUTPUT ${stamp}
      COMMAND game_objects_serialization::gos validate ${prefab} --root ${GOS_ROOT} ${module_arguments}
              --stamp ${stamp} --depfile ${stamp}.d
      DEPENDS ${prefab} game_objects_serialization::gos ${module_files}
      DEPFILE ${stamp}.d
      WORKING_DIRECTORY ${GOS_ROOT}
      COMMENT "Checking prefab ${prefab}"
      VERBATIM)
    list(APPEND stamps ${stamp})
  endforeach()
  file(MAKE_DIRECTORY ${stamp_folder})
  add_custom_target(${target} ALL DEPENDS ${stamps})
endfunction()

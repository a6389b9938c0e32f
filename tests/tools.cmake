# The gos tool run as a process against the sample prefabs, its output compared with the expected
# text kept beside this file (tools/). Every test runs from the repository root, where the sample
# prefabs' nested paths lead.
if(TARGET gos)
  set(GOS_TOOL_TESTS ${CMAKE_CURRENT_LIST_DIR}/tools)
  set(GOS_TOOL_OUT ${CMAKE_CURRENT_BINARY_DIR}/tools_out)

  # gos_tool_test(<name> [STATUS n] [STDOUT file | STDOUT_TEXT text] [STDERR file | STDERR_TEXT text]
  #               [FILE written expected] [CD dir] ARGS <gos arguments>...)
  # Files are named relative to tests/tools; a stream with no expectation must stay empty.
  function(gos_tool_test name)
    cmake_parse_arguments(T "" "STATUS;STDOUT;STDOUT_TEXT;STDERR;STDERR_TEXT;CD" "FILE;ARGS" ${ARGN})
    set(check bash ${GOS_TOOL_TESTS}/check_output.sh)
    if(DEFINED T_STATUS)
      list(APPEND check --status ${T_STATUS})
    endif()
    if(DEFINED T_STDOUT)
      list(APPEND check --stdout ${GOS_TOOL_TESTS}/${T_STDOUT})
    elseif(DEFINED T_STDOUT_TEXT)
      list(APPEND check --stdout-text ${T_STDOUT_TEXT})
    endif()
    if(DEFINED T_STDERR)
      list(APPEND check --stderr ${GOS_TOOL_TESTS}/${T_STDERR})
    elseif(DEFINED T_STDERR_TEXT)
      list(APPEND check --stderr-text ${T_STDERR_TEXT})
    endif()
    if(DEFINED T_FILE)
      list(GET T_FILE 0 written)
      list(GET T_FILE 1 expected)
      list(APPEND check --file ${written} ${GOS_TOOL_TESTS}/${expected})
    endif()
    if(DEFINED T_CD)
      list(APPEND check --cd ${T_CD})
    endif()
    add_test(NAME gos_tool.${name} COMMAND ${check} -- $<TARGET_FILE:gos> ${T_ARGS}
             WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  endfunction()

  set(broken tests/tools/broken)

  # Command line: help, usage errors, inputs that cannot be used.
  gos_tool_test(help STDOUT help.expected.txt ARGS --help)
  gos_tool_test(apply_help STDOUT apply_help.expected.txt ARGS apply --help)
  gos_tool_test(no_command STATUS 2 STDERR no_command.expected.txt ARGS)
  gos_tool_test(unknown_command STATUS 2 STDERR_TEXT "gos: unknown command 'frobnicate'\nTry 'gos --help'."
                ARGS frobnicate)
  gos_tool_test(unknown_option STATUS 2 STDERR_TEXT "gos inspect: unknown option '--colour'\nTry 'gos inspect --help'."
                ARGS inspect --colour)
  gos_tool_test(bad_count STATUS 2
                STDERR_TEXT "gos instantiate: option '--count' needs a whole number, not '1e3'\nTry 'gos instantiate --help'."
                ARGS instantiate --count 1e3)
  gos_tool_test(apply_without_output STATUS 2 STDERR_TEXT "gos apply: missing -o OUT\nTry 'gos apply --help'."
                ARGS apply examples/prefabs/turret.prefab examples/prefabs/turret.overrides.xml)
  gos_tool_test(diff_one_prefab STATUS 2 STDERR_TEXT "gos diff: missing BASE and EDITED\nTry 'gos diff --help'."
                ARGS diff examples/prefabs/turret.prefab)
  gos_tool_test(missing_prefab STATUS 2
                STDERR_TEXT "gos inspect: cannot read 'examples/prefabs/none.prefab' as XML: the file does not open"
                ARGS inspect examples/prefabs/none.prefab)
  gos_tool_test(not_a_prefab STATUS 2
                STDERR_TEXT "gos assets: '${broken}/not_a_prefab.prefab' is not a prefab: it needs both \"GameObjects\" and \"components\""
                ARGS assets ${broken}/not_a_prefab.prefab)
  gos_tool_test(missing_module STATUS 2
                STDERR_TEXT "gos catalogue: cannot load the game module 'none.so': ./none.so: cannot open shared object file: No such file or directory"
                ARGS catalogue --list --module none.so)

  # Modules: the sample module by default or by name, or none (the library's own type only).
  gos_tool_test(catalogue_list STDOUT catalogue_list.expected.txt ARGS catalogue --list)
  gos_tool_test(catalogue_list_named_module STDOUT catalogue_list.expected.txt
                ARGS catalogue --list --module $<TARGET_FILE:gos_sample_module>)
  gos_tool_test(catalogue_list_no_module STDOUT catalogue_list_no_module.expected.txt
                ARGS catalogue --list --no-default-module)
  gos_tool_test(catalogue STDOUT_TEXT "Wrote 6 component types to ${GOS_TOOL_OUT}/catalogue.xml"
                FILE ${GOS_TOOL_OUT}/catalogue.xml catalogue.expected.xml
                ARGS catalogue -o ${GOS_TOOL_OUT}/catalogue.xml)
  gos_tool_test(catalogue_default_file STDOUT_TEXT "Wrote 6 component types to kiln_components.xml"
                FILE ${GOS_TOOL_OUT}/catalogue_default/kiln_components.xml catalogue.expected.xml
                CD ${GOS_TOOL_OUT}/catalogue_default ARGS catalogue)

  # The sample prefabs.
  gos_tool_test(inspect_sample STDOUT inspect_outpost.expected.txt ARGS inspect)
  gos_tool_test(inspect_turret STDOUT inspect_turret.expected.txt ARGS inspect examples/prefabs/turret.prefab)
  gos_tool_test(assets_sample STDOUT assets_outpost.expected.txt ARGS assets examples/prefabs/outpost.prefab)
  gos_tool_test(assets_each_once STDOUT assets_drone_turret.expected.txt
                ARGS assets examples/prefabs/drone.prefab examples/prefabs/turret.prefab)
  gos_tool_test(validate_sample STDOUT_TEXT "0 problems in 1 prefab" ARGS validate)
  gos_tool_test(validate_samples STDOUT_TEXT "0 problems in 3 prefabs"
                ARGS validate examples/prefabs/outpost.prefab examples/prefabs/turret.prefab examples/prefabs/drone.prefab)
  gos_tool_test(instantiate_sample STDOUT instantiate_outpost.expected.txt ARGS instantiate --no-timing)
  gos_tool_test(instantiate_with_overrides STDOUT instantiate_outpost_overrides.expected.txt
                ARGS instantiate examples/prefabs/outpost.prefab --overrides examples/prefabs/outpost.overrides.xml
                     --count 50 --no-timing)
  gos_tool_test(instantiate_turret STDOUT instantiate_turret_overrides.expected.txt
                ARGS instantiate examples/prefabs/turret.prefab --overrides examples/prefabs/turret.overrides.xml
                     --count 3 --no-timing)
  add_test(NAME gos_tool.instantiate_timing COMMAND $<TARGET_FILE:gos> instantiate --count 200
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(gos_tool.instantiate_timing PROPERTIES
                       PASS_REGULAR_EXPRESSION "Instance 1 of 200 .*\nTime per instance: [0-9]+\\.[0-9][0-9][0-9] us\n$")

  # Files that do not read say why and where; an overrides file must hold "Overrides"; what lies
  # outside the root element makes a file unreadable, as a second root element does.
  gos_tool_test(malformed_prefab STATUS 2
                STDERR_TEXT "gos validate: cannot read '${broken}/malformed.prefab' as XML: ${broken}/malformed.prefab:3:3: Start-end tags mismatch"
                STDOUT_TEXT "0 problems in 1 prefab"
                ARGS validate ${broken}/malformed.prefab)
  gos_tool_test(overrides_misspelled_root STATUS 2
                STDERR_TEXT "gos instantiate: '${broken}/misspelled_root.overrides.xml' holds no \"Overrides\": its root element is 'Overides' and has no \"Overrides\" child"
                ARGS instantiate examples/prefabs/drone.prefab --overrides ${broken}/misspelled_root.overrides.xml)
  gos_tool_test(overrides_stray_text STATUS 2
                STDERR_TEXT "gos instantiate: cannot read '${broken}/stray_text.overrides.xml' as XML: ${broken}/stray_text.overrides.xml:3:1: text outside the root element"
                ARGS instantiate examples/prefabs/drone.prefab --no-timing --overrides ${broken}/stray_text.overrides.xml)
  # A link that does not resolve is named with its place beside the library's own report of it.
  gos_tool_test(instantiate_dangling_link STATUS 1 STDOUT instantiate_links.expected.txt
                STDERR links.instantiate.stderr.txt
                ARGS instantiate --no-timing ${broken}/links.prefab)
  # An override value that does not convert is named and left out, never baked in as it stands.
  gos_tool_test(apply_bad_value STATUS 1 STDOUT_TEXT "Wrote ${GOS_TOOL_OUT}/bad_value.prefab with 0 overrides applied"
                STDERR_TEXT "gos apply: ${broken}/bad_value.overrides.xml: game object 'Drone' (9ed17fb2-0366-43fa-8803-7ad9caaeb0a5): component 'Transform': property 'scale': 'abc' does not convert to float"
                ARGS apply examples/prefabs/drone.prefab ${broken}/bad_value.overrides.xml -o ${GOS_TOOL_OUT}/bad_value.prefab)
  gos_tool_test(instantiate_bad_value STATUS 1 STDOUT instantiate_drone.expected.txt
                STDERR_TEXT "gos instantiate: ${broken}/bad_value.overrides.xml: game object 'Drone' (9ed17fb2-0366-43fa-8803-7ad9caaeb0a5): component 'Transform': property 'scale': 'abc' does not convert to float"
                ARGS instantiate examples/prefabs/drone.prefab --no-timing --overrides ${broken}/bad_value.overrides.xml)
  # A nested prefab that does not open is listed, named on stderr and makes the status 1.
  gos_tool_test(assets_missing_nested STATUS 1 STDOUT_TEXT "${broken}/nowhere.prefab"
                STDERR_TEXT "gos assets: nested prefab '${broken}/nowhere.prefab' is missing"
                ARGS assets ${broken}/missing_nested.prefab)
  # Every mistake of content in one prefab: one line each, with file, game object, component and
  # property, status 1.
  gos_tool_test(validate_bad_values STATUS 1 STDOUT validate_bad_values.expected.txt
                ARGS validate ${broken}/bad_values.prefab)

  # Broken inputs: every problem named with its file and game object.
  gos_tool_test(validate_broken STATUS 1 STDOUT validate_broken.expected.txt
                ARGS validate ${broken}/unknown_type.prefab ${broken}/bad_property.prefab ${broken}/links.prefab
                     ${broken}/bad_index.prefab ${broken}/uuids.prefab ${broken}/nested.prefab ${broken}/deep_config.prefab)
  gos_tool_test(validate_unreadable STATUS 2 STDOUT_TEXT "0 problems in 2 prefabs"
                STDERR_TEXT "gos validate: '${broken}/not_a_prefab.prefab' is not a prefab: it needs both \"GameObjects\" and \"components\""
                ARGS validate ${broken}/not_a_prefab.prefab examples/prefabs/drone.prefab)
  gos_tool_test(assets_too_deep STATUS 1 STDOUT assets_deep.expected.txt
                STDERR_TEXT "gos: error: Nested prefabs depth has exceeded limit. It can be result of recursive references."
                ARGS assets ${broken}/deep/level1.prefab)
  # Links to a uuid that two game objects share name the last, as they lead in an instance; the walks behind these stay
  # linear however many game objects and links a prefab has.
  gos_tool_test(inspect_repeated_uuid_links STDOUT inspect_repeated_uuid_links.expected.txt
                STDERR repeated_uuid_links.inspect.stderr.txt
                ARGS inspect ${broken}/repeated_uuid_links.prefab)
  gos_tool_test(validate_repeated_uuid_links STATUS 1 STDOUT validate_repeated_uuid_links.expected.txt
                ARGS validate ${broken}/repeated_uuid_links.prefab)
  gos_tool_test(instantiate_repeated_uuid_links STATUS 1 STDOUT instantiate_repeated_uuid_links.expected.txt
                STDERR repeated_uuid_links.instantiate.stderr.txt
                ARGS instantiate --no-timing ${broken}/repeated_uuid_links.prefab)
  gos_tool_test(instantiate_bad_overrides STATUS 1 STDOUT instantiate_outpost_bad_overrides.expected.txt
                STDERR bad_overrides.instantiate.expected.txt
                ARGS instantiate --overrides ${broken}/outpost_bad.overrides.xml --no-timing)
  gos_tool_test(apply_bad_overrides STATUS 1
                STDOUT_TEXT "Wrote ${GOS_TOOL_OUT}/outpost_bad.prefab with 1 override applied"
                STDERR bad_overrides.apply.expected.txt FILE ${GOS_TOOL_OUT}/outpost_bad.prefab outpost_locked.prefab
                ARGS apply examples/prefabs/outpost.prefab ${broken}/outpost_bad.overrides.xml -o ${GOS_TOOL_OUT}/outpost_bad.prefab)
  gos_tool_test(diff_restructured STATUS 1 STDOUT diff_restructured.expected.txt STDERR diff_restructured.stderr.expected.txt
                ARGS diff examples/prefabs/outpost.prefab tests/tools/outpost_restructured.prefab)

  # Nested prefab paths taken from --root DIR, from any working directory.
  set(elsewhere ${GOS_TOOL_OUT}/elsewhere)
  set(outpost ${PROJECT_SOURCE_DIR}/examples/prefabs/outpost.prefab)
  gos_tool_test(assets_root STDOUT assets_outpost.expected.txt CD ${elsewhere}
                ARGS assets ${outpost} --root ${PROJECT_SOURCE_DIR})
  gos_tool_test(validate_root STDOUT_TEXT "0 problems in 1 prefab" CD ${elsewhere}
                ARGS validate ${outpost} --root=${PROJECT_SOURCE_DIR})
  set(spawner "${outpost}:19:5: game object 'SpawnPad' (6632b420-7214-420d-8780-31f1a59c30a4): component 'Spawner'")
  gos_tool_test(validate_missing_nested_names_root STATUS 1 CD ${elsewhere}
                STDOUT_TEXT "${spawner}: nested prefab 'examples/prefabs/turret.prefab' is missing (asset root: '${elsewhere}')\n${spawner}: nested prefab 'examples/prefabs/drone.prefab' is missing (asset root: '${elsewhere}')\n2 problems in 1 prefab"
                ARGS validate ${outpost} --root ${elsewhere})

  # Overrides kept as small files: diff gives them, apply bakes them in.
  gos_tool_test(diff_edited STDOUT diff_outpost_edited.expected.txt
                ARGS diff examples/prefabs/outpost.prefab tests/tools/outpost_edited.prefab)
  gos_tool_test(diff_same STDOUT_TEXT "<Overrides />" ARGS diff examples/prefabs/drone.prefab examples/prefabs/drone.prefab)
  # A property that one side leaves out has its default there, in both directions.
  gos_tool_test(diff_property_left_out STDOUT diff_drone_unscaled.expected.txt
                ARGS diff examples/prefabs/drone.prefab tests/tools/drone_unscaled.prefab)
  gos_tool_test(diff_property_added STDOUT diff_drone_rescaled.expected.txt
                ARGS diff tests/tools/drone_unscaled.prefab examples/prefabs/drone.prefab)
  # Values of EDITED that do not convert are problems, not silently no change; an instance of
  # EDITED would have the default there.
  gos_tool_test(diff_bad_values STATUS 1 STDOUT diff_drone_unscaled.expected.txt
                STDERR_TEXT "gos diff: ${broken}/bad_values_edit.prefab:4:5: game object 'Drone' (9ed17fb2-0366-43fa-8803-7ad9caaeb0a5): component 'Transform': property 'scale': 'abc' does not convert to float"
                ARGS diff examples/prefabs/drone.prefab ${broken}/bad_values_edit.prefab)
  add_test(NAME gos_tool.diff_then_apply
           COMMAND bash ${GOS_TOOL_TESTS}/round_trip.sh $<TARGET_FILE:gos> examples/prefabs/outpost.prefab
                   tests/tools/outpost_edited.prefab ${GOS_TOOL_OUT}/round_trip_outpost
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  add_test(NAME gos_tool.apply_then_diff_then_apply
           COMMAND bash ${GOS_TOOL_TESTS}/round_trip.sh $<TARGET_FILE:gos> examples/prefabs/turret.prefab
                   examples/prefabs/turret.overrides.xml ${GOS_TOOL_OUT}/round_trip_turret --apply
           WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endif()

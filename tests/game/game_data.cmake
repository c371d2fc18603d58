# The lint and the command-line tests read the built data file and its generated assets.
if(TARGET game_data)
  add_dependencies(zv_tests game_data)
  target_compile_definitions(zv_tests PRIVATE ZV_GAME_FONTS="${ZV_GAME_FONTS}")
endif()

# Call tables run inside the game's own data file (data.win of the default build) by zvcall,
# which carries the game's compiled functions.
if(TARGET zvcall)
  foreach(n data_calls data_assets)
    add_test(NAME zvcall_game_${n}
             COMMAND ${CMAKE_COMMAND} -DZVCALL=$<TARGET_FILE:zvcall> -DCASES=${CMAKE_SOURCE_DIR}/tests/game/${n}.cases
                     -DGAME=${CMAKE_BINARY_DIR}/data.win -P ${CMAKE_SOURCE_DIR}/tools/harness/zvcall_table.cmake
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(zvcall_game_${n} PROPERTIES TIMEOUT 60 ENVIRONMENT "${ZV_TEST_ENV}")
  endforeach()
endif()

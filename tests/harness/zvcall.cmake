# The built-in call harness: the in-process tests link its library, and zvcall itself runs
# tables of calls. zv_add_zvcall_table(name cases) runs one cases file through zvcall: each
# line "CALL => RESULT" (optionally "!! ERROR TEXT" after it) must print that result line,
# and the error texts must appear on standard error in that order.
if(TARGET zvharness)
  target_link_libraries(zv_tests PRIVATE zvharness)

  function(zv_add_zvcall_table name cases)
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DZVCALL=$<TARGET_FILE:zvcall> -DCASES=${cases}
                     -P ${CMAKE_SOURCE_DIR}/tools/harness/zvcall_table.cmake)
    set_tests_properties(${name} PROPERTIES TIMEOUT 60 ENVIRONMENT "${ZV_TEST_ENV}")
  endfunction()

  # The command line itself: the usage asked for and not, unknown names, and what goes to
  # which stream with which status; bad argument words are in the table below.
  add_test(NAME zvcall_command_line
           COMMAND ${CMAKE_COMMAND} -DZVCALL=$<TARGET_FILE:zvcall> -DSANITIZED=${ZV_SANITIZE}
                   -P ${CMAKE_SOURCE_DIR}/tools/harness/zvcall_cli.cmake)
  set_tests_properties(zvcall_command_line PROPERTIES TIMEOUT 60 ENVIRONMENT "${ZV_TEST_ENV}")
  zv_add_zvcall_table(zvcall_table_errors ${CMAKE_SOURCE_DIR}/tests/harness/zvcall_errors.cases)

  file(GLOB ZV_ZVCALL_CASES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/harness/cases/*.cases)
  foreach(f ${ZV_ZVCALL_CASES})
    get_filename_component(n ${f} NAME_WE)
    zv_add_zvcall_table(zvcall_${n} ${f})
  endforeach()
endif()

# Tables that run inside a game: tests/harness/games/NAME.manifest is built into NAME.win at
# build time and NAME.cases runs against it in zvcall_fixture, a zvcall that carries the
# fixture games' compiled functions (tests/fixtures) in place of the game's.
if(TARGET zvharness)
  include(${CMAKE_SOURCE_DIR}/tools/datafile/compiled.cmake)
  file(GLOB ZV_ZVCALL_FIXTURE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fixtures/Fixture_*.cpp)
  add_executable(zvcall_fixture ${CMAKE_SOURCE_DIR}/tools/harness/zvcall.cpp ${ZV_ZVCALL_FIXTURE_SOURCES})
  zv_setup_target(zvcall_fixture)
  target_link_libraries(zvcall_fixture PRIVATE zvharness)
  zv_compiled_table(zvcall_fixture ${CMAKE_SOURCE_DIR}/tests/fixtures/fixture.compiled)

  set(ZV_ZVCALL_GAME_DIR ${CMAKE_BINARY_DIR}/tests/harness/games)
  file(GLOB ZV_ZVCALL_GAME_MANIFESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/harness/games/*.manifest)
  set(ZV_ZVCALL_GAMES "")
  foreach(m ${ZV_ZVCALL_GAME_MANIFESTS})
    get_filename_component(n ${m} NAME_WE)
    set(out ${ZV_ZVCALL_GAME_DIR}/${n}.win)
    zv_datafile(OUTPUT ${out} MANIFEST ${m} DEPENDS ${CMAKE_SOURCE_DIR}/tests/fixtures/fixture.compiled
                COMMENT "Building the harness game ${n}.win")
    list(APPEND ZV_ZVCALL_GAMES ${out})
  endforeach()
  add_custom_target(zvcall_games ALL DEPENDS ${ZV_ZVCALL_GAMES})
  add_dependencies(zvcall_fixture zvcall_games)

  # The sanitizer options (leak checks and their suppressions included) come from the caller.
  set(ZV_ZVCALL_GAME_ENV "${ZV_TEST_ENV}")
  file(GLOB ZV_ZVCALL_GAME_CASES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/harness/games/*.cases)
  foreach(f ${ZV_ZVCALL_GAME_CASES})
    get_filename_component(n ${f} NAME_WE)
    # Each table gets an empty save area of its own; files in NAME.program/ are put into the
    # program folder (beside the game) first.
    add_test(NAME zvcall_game_${n}
             COMMAND ${CMAKE_COMMAND} -DZVCALL=$<TARGET_FILE:zvcall_fixture> -DCASES=${f}
                     -DGAME=${ZV_ZVCALL_GAME_DIR}/${n}.win -DSAVE_HOME=${CMAKE_BINARY_DIR}/tests/harness/save/${n}
                     -DPROGRAM_FILES=${CMAKE_SOURCE_DIR}/tests/harness/games/${n}.program
                     -P ${CMAKE_SOURCE_DIR}/tools/harness/zvcall_table.cmake
             WORKING_DIRECTORY ${ZV_ZVCALL_GAME_DIR})
    set_tests_properties(zvcall_game_${n} PROPERTIES TIMEOUT 60 ENVIRONMENT "${ZV_ZVCALL_GAME_ENV}")
  endforeach()

  # A damaged data file: the runner's own messages, and status 1 before any call runs.
  add_test(NAME zvcall_game_damaged
           COMMAND ${CMAKE_COMMAND} -DZVCALL=$<TARGET_FILE:zvcall_fixture> -DGAME=${ZV_ZVCALL_GAME_DIR}/damaged.win
                   -P ${CMAKE_SOURCE_DIR}/tools/harness/zvcall_load_fails.cmake)
  set_tests_properties(zvcall_game_damaged PROPERTIES TIMEOUT 60 ENVIRONMENT "${ZV_ZVCALL_GAME_ENV}")
endif()

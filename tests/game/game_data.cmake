# The lint and the command-line tests read the built data file and its generated assets.
if(TARGET game_data)
  add_dependencies(zv_tests game_data)
  target_compile_definitions(zv_tests PRIVATE ZV_GAME_FONTS="${ZV_GAME_FONTS}")
endif()

# Call tables run inside the game's own data file (data.win of the default build) by zvcall,
# which carries the game's compiled functions. Each gets an empty save area of its own
# (tests/game/NAME.save/ put into it first, when there is one), the clock and the seeds
# pinned. game_capture runs over a copy of data.win in a folder of its own, without the
# capture library beside it.
if(TARGET zvcall)
  set(ZV_GAME_COPY ${CMAKE_BINARY_DIR}/tests/game/alone/data.win)
  add_custom_command(
    OUTPUT ${ZV_GAME_COPY}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/data.win ${ZV_GAME_COPY}
    DEPENDS game_data ${CMAKE_BINARY_DIR}/data.win
    COMMENT "Copying data.win into a folder of its own"
    VERBATIM)
  add_custom_target(game_data_alone ALL DEPENDS ${ZV_GAME_COPY})
  add_dependencies(zv_tests game_data_alone)

  set(ZV_GAME_TABLE_ENV "${ZV_TEST_ENV};TZ=UTC;ZV_TEST_CLOCK=1709294400;ZV_TEST_SEED=7")
  # Every NAME.cases file of this folder is a table (a folder NAME.save/ beside it, if any,
  # seeds its save area).
  file(GLOB ZV_GAME_TABLES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/game/*.cases)
  foreach(path ${ZV_GAME_TABLES})
    get_filename_component(n ${path} NAME_WE)
    set(game ${CMAKE_BINARY_DIR}/data.win)
    if(n STREQUAL "game_capture")
      set(game ${ZV_GAME_COPY})
    endif()
    add_test(NAME zvcall_game_${n}
             COMMAND ${CMAKE_COMMAND} -DZVCALL=$<TARGET_FILE:zvcall> -DCASES=${CMAKE_SOURCE_DIR}/tests/game/${n}.cases
                     -DGAME=${game} -DSAVE_HOME=${CMAKE_BINARY_DIR}/tests/game/save/${n}
                     -DSAVE_FILES=${CMAKE_SOURCE_DIR}/tests/game/${n}.save
                     -P ${CMAKE_SOURCE_DIR}/tools/harness/zvcall_table.cmake
             WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(zvcall_game_${n} PROPERTIES TIMEOUT 60 ENVIRONMENT "${ZV_GAME_TABLE_ENV}")
  endforeach()
endif()

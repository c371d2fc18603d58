# The game's playbacks: each tests/game/playbacks/NAME.txt is made by replay into
# build/playbacks/NAME.rec, inside the data file's folder, where the runner's -playback finds
# it; tests/game/Game_Playback_test.cpp runs them (one test each) against NAME.log and the
# frames of tests/golden/game/NAME/.
if(TARGET replay)
  file(GLOB ZV_GAME_PLAYBACKS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/game/playbacks/*.txt)
  set(ZV_GAME_PLAYBACK_FILES "")
  foreach(script ${ZV_GAME_PLAYBACKS})
    get_filename_component(n ${script} NAME_WE)
    set(out ${CMAKE_BINARY_DIR}/playbacks/${n}.rec)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/playbacks
      COMMAND replay ${script} ${out}
      DEPENDS replay ${script}
      COMMENT "Making the playback ${n}.rec"
      VERBATIM)
    list(APPEND ZV_GAME_PLAYBACK_FILES ${out})
  endforeach()
  add_custom_target(game_playbacks ALL DEPENDS ${ZV_GAME_PLAYBACK_FILES})
  add_dependencies(zv_tests game_playbacks)
endif()

# The whole game's playback runs several thousand frames: well past the two minutes a discovered
# test gets in the sanitizer build on a loaded machine. This file, read by CTest after the
# discovered tests, gives it longer.
set(ZV_GAME_PLAYBACK_TIMEOUTS ${CMAKE_CURRENT_BINARY_DIR}/game_playback_timeouts.cmake)
file(WRITE ${ZV_GAME_PLAYBACK_TIMEOUTS}
     "set_tests_properties(\"Game/GamePlayback.ConsoleAndFramesMatchTheirGoldens/full_game  # GetParam() = full_game\" PROPERTIES TIMEOUT 900)\n")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${ZV_GAME_PLAYBACK_TIMEOUTS})

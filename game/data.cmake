# Builds the default data file, build/data.win, from the game's manifest as part of the default build,
# and gives the runner the game's table of compiled functions from game/compiled.manifest.
include(${CMAKE_SOURCE_DIR}/tools/datafile/compiled.cmake)
zv_compiled_table(runner ${CMAKE_SOURCE_DIR}/game/compiled.manifest)

set(ZV_GAME_DATA ${CMAKE_BINARY_DIR}/data.win)
add_custom_command(
  OUTPUT ${ZV_GAME_DATA}
  COMMAND zvdatafile_tool ${CMAKE_SOURCE_DIR}/game/data.manifest ${ZV_GAME_DATA}
  DEPENDS zvdatafile_tool ${CMAKE_SOURCE_DIR}/game/data.manifest ${CMAKE_SOURCE_DIR}/game/compiled.manifest
  COMMENT "Building the game data file data.win"
  VERBATIM)
add_custom_target(game_data ALL DEPENDS ${ZV_GAME_DATA})

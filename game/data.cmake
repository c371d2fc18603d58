# Builds the default data file, build/data.win, from the game's manifest as part of the default build,
# and gives the runner the game's table of compiled functions from game/compiled.manifest.
include(${CMAKE_SOURCE_DIR}/tools/datafile/compiled.cmake)
zv_compiled_table(runner ${CMAKE_SOURCE_DIR}/game/compiled.manifest)

# The asset generator: pictures, sounds and the deck room, drawn by code into the build tree.
file(GLOB ZV_GAMEASSETS_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/gameassets/*.cpp)
add_executable(zvgameassets_tool ${ZV_GAMEASSETS_SOURCES})
zv_setup_target(zvgameassets_tool)
target_link_libraries(zvgameassets_tool PRIVATE zvdatafile)
set_target_properties(zvgameassets_tool PROPERTIES OUTPUT_NAME gameassets)

find_program(ZV_OGGENC oggenc REQUIRED)
get_filename_component(ZV_GAME_FONTS ${ZV_BUILTIN_FONT_FILE} DIRECTORY)
set(ZV_GAME_GEN ${CMAKE_BINARY_DIR}/gamedata)
set(ZV_GAME_STAMP ${ZV_GAME_GEN}/assets.stamp)
set(ZV_GAME_SOUNDS)
foreach(i RANGE 12)
  list(APPEND ZV_GAME_SOUNDS ${ZV_GAME_GEN}/snd/snd_${i}.ogg)
endforeach()
# One step draws everything; the sounds are then encoded with a fixed stream serial, so two
# builds give the same bytes.
set(ZV_GAME_ENCODE)
foreach(i RANGE 12)
  list(APPEND ZV_GAME_ENCODE COMMAND ${ZV_OGGENC} -Q -s 1 -q 0 -o ${ZV_GAME_GEN}/snd/snd_${i}.ogg ${ZV_GAME_GEN}/snd/snd_${i}.wav)
endforeach()
add_custom_command(
  OUTPUT ${ZV_GAME_STAMP} ${ZV_GAME_SOUNDS} ${ZV_GAME_GEN}/sprites.manifest ${ZV_GAME_GEN}/deck_room.manifest
  COMMAND zvgameassets_tool ${ZV_GAME_GEN}
  ${ZV_GAME_ENCODE}
  COMMAND ${CMAKE_COMMAND} -E touch ${ZV_GAME_STAMP}
  DEPENDS zvgameassets_tool ${ZV_GAMEASSETS_SOURCES}
  COMMENT "Drawing the game's pictures and sounds"
  VERBATIM)

set(ZV_GAME_DATA ${CMAKE_BINARY_DIR}/data.win)
file(GLOB_RECURSE ZV_GAME_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/game/*.manifest ${CMAKE_SOURCE_DIR}/game/assets/*)
zv_datafile(
  OUTPUT ${ZV_GAME_DATA}
  MANIFEST ${CMAKE_SOURCE_DIR}/game/data.manifest
  ARGS GEN=${ZV_GAME_GEN} FONTS=${ZV_GAME_FONTS}
  DEPENDS ${ZV_GAME_SOURCES} ${ZV_GAME_STAMP} ${ZV_GAME_SOUNDS}
          ${ZV_GAME_FONTS}/DejaVuSans.ttf ${ZV_GAME_FONTS}/DejaVuSansMono.ttf
  COMMENT "Building the game data file data.win")
# The instructions the game opens with F1 and at each intro lie beside data.win and the runner,
# where the program folder's files are looked up.
set(ZV_GAME_INSTRUCTIONS ${CMAKE_BINARY_DIR}/instructions.txt)
add_custom_command(
  OUTPUT ${ZV_GAME_INSTRUCTIONS}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/game/assets/instructions.txt ${ZV_GAME_INSTRUCTIONS}
  DEPENDS ${CMAKE_SOURCE_DIR}/game/assets/instructions.txt
  VERBATIM)
# The desktop-capture library the game's extension package names goes beside data.win too.
include(${CMAKE_SOURCE_DIR}/game/extension/display_capture.cmake)
set(ZV_GAME_CAPTURE ${CMAKE_BINARY_DIR}/display_capture.so)
add_custom_command(
  OUTPUT ${ZV_GAME_CAPTURE}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:display_capture> ${ZV_GAME_CAPTURE}
  DEPENDS display_capture
  VERBATIM)
add_custom_target(game_data ALL DEPENDS ${ZV_GAME_DATA} ${ZV_GAME_INSTRUCTIONS} ${ZV_GAME_CAPTURE})

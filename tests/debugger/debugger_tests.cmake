# The remote debugger against a client that shares none of its code: dbg_client.py speaks the
# link from its description (docs/debugger.md) to the headless runner on the fixture games
# composed here, which carry the assembler's line tables in their debug files.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(WARNING "No Python 3: the remote-debugger client tests are left out")
  return()
endif()

set(ZV_DBG_GAMES ${CMAKE_BINARY_DIR}/debugger_games)
set(ZV_DBG_GAME_FILES)
foreach(game dbg_game dbg_dialog dbg_plain dbg_gc)
  zv_datafile(
    OUTPUT ${ZV_DBG_GAMES}/${game}.win
    MANIFEST ${CMAKE_SOURCE_DIR}/tests/debugger/${game}.txt
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/debugger/dbg_fixture.asm ${CMAKE_SOURCE_DIR}/tests/debugger/dbg_plain.asm
    COMMENT "Building the debugger fixture ${game}")
  list(APPEND ZV_DBG_GAME_FILES ${ZV_DBG_GAMES}/${game}.win)
endforeach()
add_custom_target(debugger_games ALL DEPENDS ${ZV_DBG_GAME_FILES})
add_dependencies(zv_tests debugger_games)

foreach(case protocol nofile breakpoints payloads hostile dialog gcwait)
  add_test(NAME debugger_${case}
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/debugger/dbg_client.py --runner $<TARGET_FILE:runner>
                   --games ${ZV_DBG_GAMES} ${case})
  set_tests_properties(debugger_${case} PROPERTIES TIMEOUT 120 LABELS debugger)
endforeach()

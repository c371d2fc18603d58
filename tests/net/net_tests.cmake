# The runner's networking against peers that share none of its code: Python scripts that speak
# the wire formats from their description (tcp_peer.py, udp_peer.py) and python3-websockets as
# an independent WebSocket client and server (ws_peer.py). Each case runs one agent game
# (agent.asm, composed into data files here) in the headless runner on the driven clock.
find_package(Python3 COMPONENTS Interpreter)
# The system's Python carries python3-websockets; another interpreter found first may not.
set(ZV_NET_PYTHON "")
foreach(candidate ${Python3_EXECUTABLE} /usr/bin/python3)
  if(candidate AND NOT ZV_NET_PYTHON)
    execute_process(COMMAND ${candidate} -c "import websockets" RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
    if(missing EQUAL 0)
      set(ZV_NET_PYTHON ${candidate})
    endif()
  endif()
endforeach()
if(NOT ZV_NET_PYTHON)
  message(WARNING "No Python 3 with the websockets module (scripts/setup.sh installs python3-websockets): "
                  "the network peer tests are left out")
  return()
endif()

set(ZV_NET_GAMES ${CMAKE_BINARY_DIR}/net_games)
set(ZV_NET_GAME_FILES)
foreach(agent srv cli udp lim)
  zv_datafile(
    OUTPUT ${ZV_NET_GAMES}/agent_${agent}.win
    MANIFEST ${CMAKE_SOURCE_DIR}/tests/net/agent_${agent}.txt
    DEPENDS ${CMAKE_SOURCE_DIR}/tests/net/agent.asm
    COMMENT "Building the network agent ${agent}")
  list(APPEND ZV_NET_GAME_FILES ${ZV_NET_GAMES}/agent_${agent}.win)
endforeach()
add_custom_target(net_games ALL DEPENDS ${ZV_NET_GAME_FILES})
add_dependencies(zv_tests net_games)

function(zv_net_peer script)
  foreach(case ${ARGN})
    add_test(NAME net_${script}_${case}
             COMMAND ${ZV_NET_PYTHON} ${CMAKE_SOURCE_DIR}/tests/net/${script}_peer.py --runner $<TARGET_FILE:runner>
                     --games ${ZV_NET_GAMES} ${case})
    set_tests_properties(net_${script}_${case} PROPERTIES TIMEOUT 120 LABELS net)
  endforeach()
endfunction()
zv_net_peer(tcp handshake bye login raw client client_nb client_refused limits hostile destroy)
zv_net_peer(udp sender short reliable)
zv_net_peer(ws library_client raw_client bad_request library_server library_server_nb bad_accept hostile)

# What a logged-in remote-debugger client sends, under libFuzzer: requests cut by their own
# lengths and handed to the link's dispatcher over a small bytecode game with one structure of
# each kind. Seeds are the requests of the tests/debugger client (dbg_client.py --capture).
zv_add_fuzz(fuzz_debug_packet 10 ${CMAKE_SOURCE_DIR}/tests/fuzz/Debug_Packet_fuzz.cpp)
if(TARGET fuzz_debug_packet)
  target_link_libraries(fuzz_debug_packet PRIVATE zvdatafile)
endif()

# What network peers send, under libFuzzer: TCP streams (the packet splitter, a server's login,
# packets), WebSocket frames (server and client side), the upgrade request and reply, and
# datagrams with the reliable layer off and on. Seeds are captures of the tests/net peers.
foreach(target stream frames upgrade datagram)
  string(SUBSTRING ${target} 0 1 first)
  string(TOUPPER ${first} first)
  string(SUBSTRING ${target} 1 -1 rest)
  zv_add_fuzz(fuzz_net_${target} 10 ${CMAKE_SOURCE_DIR}/tests/fuzz/Net_${first}${rest}_fuzz.cpp)
endforeach()

# The stand-in Steam client library (tools/steamstandin): libsteam_api.so beside the runner and
# beside each test program that starts Steam in its own process (the tests, zvcall_fixture and
# the benchmarks), since the runner loads the library from its own folder only. A second build
# without the SteamAPI_Init entry point is for the test of a library the runner cannot bind.
function(zv_steam_standin target dir)
  add_library(${target} MODULE ${CMAKE_SOURCE_DIR}/tools/steamstandin/StandIn_Library.cpp
                               ${CMAKE_SOURCE_DIR}/tools/steamstandin/StandIn_Workshop.cpp
                               ${CMAKE_SOURCE_DIR}/tools/steamstandin/StandIn_Scenario.cpp)
  target_compile_options(${target} PRIVATE ${ZV_WARNINGS} -fvisibility=hidden)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tools ${CMAKE_SOURCE_DIR}/engine)
  target_link_libraries(${target} PRIVATE json-c::json-c)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME steam_api PREFIX "lib" SUFFIX ".so"
                        LIBRARY_OUTPUT_DIRECTORY ${dir})
endfunction()

zv_steam_standin(steam_api ${CMAKE_BINARY_DIR})
add_custom_command(TARGET steam_api POST_BUILD
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/tests ${CMAKE_BINARY_DIR}/bench
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:steam_api> ${CMAKE_BINARY_DIR}/tests/
                   COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:steam_api> ${CMAKE_BINARY_DIR}/bench/)
zv_steam_standin(steam_api_without_init ${CMAKE_BINARY_DIR}/tests/steam_without_init)
target_compile_definitions(steam_api_without_init PRIVATE ZV_STANDIN_WITHOUT_INIT=1)

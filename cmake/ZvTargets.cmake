# Shared target settings. Sources are picked up by folder, so adding a file needs no
# change here; CONFIGURE_DEPENDS makes a new file re-run the configure step by itself.

function(zv_glob_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(zv_setup_target t)
  target_compile_options(${t} PRIVATE ${ZV_WARNINGS})
  target_include_directories(${t} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/engine)
  if(ZV_UNITY)
    set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  endif()
endfunction()

# A libFuzzer target: the named sources are compiled again with coverage, so the
# fuzzer sees inside the code under test. Runs for a bounded time as a CTest test.
function(zv_add_fuzz name seconds)
  if(NOT ZV_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  # The engine is compiled again for coverage, with its generated built-in font.
  add_executable(${name} ${ARGN} ${ZV_BUILTIN_FONT_SOURCE})
  add_dependencies(${name} zv_builtin_font)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/tools)
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${seconds} -rss_limit_mb=2048 -print_final_stats=0 ${corpus}
                   ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds/${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()

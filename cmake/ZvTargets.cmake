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

# A libFuzzer target: the engine is compiled again with coverage, so the fuzzer sees inside
# the code under test. Engine sources named among the target's sources come from one
# coverage build of the engine that every fuzz target links (built once, file by file, so it
# also shows that each engine file compiles on its own); the others are the target's own.
# Runs for a bounded time as a CTest test, over the checked-in seeds (tests/fuzz/seeds/NAME)
# and, when MADE_SEEDS is among the arguments, the seeds the seed maker writes for the target
# at build time (build/fuzz_seeds/NAME, see tests/fuzz/fuzz_seeds.cmake).
set(ZV_FUZZ_FLAGS -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined)

function(zv_add_fuzz name seconds)
  if(NOT ZV_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    return()
  endif()
  if(NOT TARGET zv_engine_fuzz)
    add_library(zv_engine_fuzz STATIC ${ENGINE_SOURCES} ${ZV_BUILTIN_FONT_SOURCE})
    add_dependencies(zv_engine_fuzz zv_builtin_font)
    target_include_directories(zv_engine_fuzz PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/engine ${CMAKE_SOURCE_DIR}/tools)
    target_compile_options(zv_engine_fuzz PUBLIC ${ZV_FUZZ_FLAGS})
    target_link_libraries(zv_engine_fuzz PUBLIC zv_os
      ZLIB::ZLIB PNG::PNG JPEG::JPEG GIF::GIF Freetype::Freetype json-c::json-c box2d::box2d
      PkgConfig::LIBZIP PkgConfig::OGG PkgConfig::TREMOR PkgConfig::PCRE2 PkgConfig::MPG123 PkgConfig::UTF8PROC)
  endif()
  set(own ${ARGN})
  set(made OFF)
  if("MADE_SEEDS" IN_LIST own)
    list(REMOVE_ITEM own MADE_SEEDS)
    set(made ON)
  endif()
  list(REMOVE_ITEM own ${ENGINE_SOURCES})
  add_executable(${name} ${own})
  target_link_libraries(${name} PRIVATE zv_engine_fuzz)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set(corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  set(seeds)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds/${name})
    list(APPEND seeds ${CMAKE_SOURCE_DIR}/tests/fuzz/seeds/${name})
  endif()
  if(made)
    zv_fuzz_made_seeds(${name} folder)
    add_dependencies(${name} ${name}_seeds)
    list(APPEND seeds ${folder})
  endif()
  # One input that runs for a minute fails the target with the input written beside the corpus
  # and named in the log, well before CTest's limit would stop it with nothing kept.
  add_test(NAME ${name}
           COMMAND ${name} -max_total_time=${seconds} -timeout=60 -rss_limit_mb=2048 -print_final_stats=0
                   -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/${name}_ ${corpus} ${seeds})
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()

# The seeds the seed maker (tools/fuzzseeds) writes for a fuzz target into build/fuzz_seeds/NAME,
# remade when the maker or the target's manifests (tests/fuzz/manifests/NAME) change. The
# folder goes to out; the target NAME_seeds makes it, and other rules may add files to it.
function(zv_fuzz_made_seeds name out)
  set(folder ${CMAKE_BINARY_DIR}/fuzz_seeds/${name})
  set(stamp ${CMAKE_BINARY_DIR}/fuzz_seeds/${name}.made)
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/manifests/${name}/*)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND zvfuzzseeds ${CMAKE_SOURCE_DIR} ${name} ${folder}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS zvfuzzseeds ${inputs}
    COMMENT "Making the fuzz seeds of ${name}"
    VERBATIM)
  add_custom_target(${name}_seeds DEPENDS ${stamp})
  set(${out} ${folder} PARENT_SCOPE)
endfunction()

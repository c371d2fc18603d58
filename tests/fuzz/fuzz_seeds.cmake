# The seed maker of the fuzz targets that take MADE_SEEDS (tools/fuzzseeds): the build runs it
# once per such target, writing build/fuzz_seeds/TARGET from tests/fuzz/manifests/TARGET and
# our own writers (playback records, archives, fonts, mappings, virtual buttons).
if(ZV_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(zvfuzzseeds ${CMAKE_SOURCE_DIR}/tools/fuzzseeds/fuzzseeds_tool.cpp
                             ${CMAKE_SOURCE_DIR}/tools/fuzzseeds/FuzzSeeds.cpp
                             ${CMAKE_SOURCE_DIR}/tools/fuzzseeds/FuzzSeeds_Formats.cpp
                             ${CMAKE_SOURCE_DIR}/tools/fuzzseeds/FuzzSeeds_TrueType.cpp)
  zv_setup_target(zvfuzzseeds)
  target_include_directories(zvfuzzseeds PRIVATE ${CMAKE_SOURCE_DIR}/tools)
  target_link_libraries(zvfuzzseeds PRIVATE zvharness zvdatafile PkgConfig::LIBZIP)
  set_target_properties(zvfuzzseeds PROPERTIES OUTPUT_NAME fuzzseeds)
endif()

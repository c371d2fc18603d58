# The sprite, background, path, font, timeline and legacy sound chunk readers under libFuzzer, with the
# engine compiled again for coverage; seeds are small data files written by the data-file tool
# (tests/fuzz/seeds/fuzz_asset_chunks, each with one leading byte that picks the header facts).
zv_add_fuzz(fuzz_asset_chunks 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/Asset_Chunks_fuzz.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_asset_chunks)
  target_link_libraries(fuzz_asset_chunks PRIVATE $<TARGET_PROPERTY:zvengine,INTERFACE_LINK_LIBRARIES>)
endif()

# The extension chunk reader and the binding of what it read, under libFuzzer; seeds are data
# files written by the data-file tool (tests/fuzz/seeds/fuzz_extension_chunk: packages with
# several files and functions, empty package and file slots, a function id of 100,000).
zv_add_fuzz(fuzz_extension_chunk 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/Extension_Chunk_fuzz.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_extension_chunk)
  target_link_libraries(fuzz_extension_chunk PRIVATE zv_os
    ZLIB::ZLIB PNG::PNG JPEG::JPEG GIF::GIF Freetype::Freetype json-c::json-c box2d::box2d
    PkgConfig::LIBZIP PkgConfig::OGG PkgConfig::TREMOR PkgConfig::PCRE2 PkgConfig::MPG123 PkgConfig::UTF8PROC)
endif()

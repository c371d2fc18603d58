# The object chunk reader, with the parent links and event inheritance it runs after reading,
# under libFuzzer. It calls into the rest of the engine, so the whole engine is compiled into
# the target; seeds are small data files written by the data-file tool (format versions 5, 8, 15).
zv_add_fuzz(fuzz_object_chunks 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/Object_Chunks_fuzz.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_object_chunks)
  target_link_libraries(fuzz_object_chunks PRIVATE zv_os
    ZLIB::ZLIB PNG::PNG JPEG::JPEG GIF::GIF Freetype::Freetype json-c::json-c box2d::box2d
    PkgConfig::LIBZIP PkgConfig::OGG PkgConfig::TREMOR PkgConfig::PCRE2 PkgConfig::MPG123 PkgConfig::UTF8PROC)
endif()

# The readers of SCPT, CODE, FUNC and VARI under libFuzzer. They call into the rest of the
# engine (the built-in table, the script registry, the error report), so the whole engine is
# compiled into the target; seeds are small data files written by the data-file tool.
zv_add_fuzz(fuzz_code_chunks 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/Code_Chunks_fuzz.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_code_chunks)
  target_link_libraries(fuzz_code_chunks PRIVATE zv_os
    ZLIB::ZLIB PNG::PNG JPEG::JPEG GIF::GIF Freetype::Freetype json-c::json-c box2d::box2d
    PkgConfig::LIBZIP PkgConfig::OGG PkgConfig::TREMOR PkgConfig::PCRE2 PkgConfig::MPG123 PkgConfig::UTF8PROC)
endif()

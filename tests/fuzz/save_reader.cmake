# The saved-game readers (globals record, room part, instance records) under libFuzzer. They
# apply what they read to a scratch room, so the whole engine is compiled into the target;
# the seed is a small valid save (tests/fuzz/seeds/fuzz_save_reader).
zv_add_fuzz(fuzz_save_reader 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/Save_Reader_fuzz.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_save_reader)
  target_link_libraries(fuzz_save_reader PRIVATE zv_os
    ZLIB::ZLIB PNG::PNG JPEG::JPEG GIF::GIF Freetype::Freetype json-c::json-c box2d::box2d
    PkgConfig::LIBZIP PkgConfig::OGG PkgConfig::TREMOR PkgConfig::PCRE2 PkgConfig::MPG123 PkgConfig::UTF8PROC)
endif()

# Font files added with font_add, drawn and measured through the glyph cache on the null GPU,
# under libFuzzer; seeds are TrueType fonts written by tools/fuzzseeds.
zv_add_fuzz(fuzz_font_files 10 ${CMAKE_SOURCE_DIR}/tests/fuzz/Font_Files_fuzz.cpp MADE_SEEDS)

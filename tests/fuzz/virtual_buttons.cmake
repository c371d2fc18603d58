# Virtual buttons from the options file and from saved games, hit, drawn and saved again, under
# libFuzzer; seeds written by tools/fuzzseeds with the engine's own section writer.
zv_add_fuzz(fuzz_virtual_buttons 10 ${CMAKE_SOURCE_DIR}/tests/fuzz/Virtual_Buttons_fuzz.cpp MADE_SEEDS)

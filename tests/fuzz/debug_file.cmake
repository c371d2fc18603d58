# The debug file beside the game, found and read as start-up does, under libFuzzer; seeds made
# from tests/fuzz/manifests/fuzz_debug_file.
zv_add_fuzz(fuzz_debug_file 10 ${CMAKE_SOURCE_DIR}/tests/fuzz/Debug_File_fuzz.cpp MADE_SEEDS)

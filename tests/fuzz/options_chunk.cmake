# The OPTN chunk reader and the definition of its constants under libFuzzer, with the engine
# compiled again for coverage; seeds made from tests/fuzz/manifests/fuzz_options_chunk.
zv_add_fuzz(fuzz_options_chunk 10 ${CMAKE_SOURCE_DIR}/tests/fuzz/Options_Chunk_fuzz.cpp MADE_SEEDS)

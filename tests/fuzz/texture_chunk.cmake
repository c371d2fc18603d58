# The TPAG and TXTR chunk readers, with the images decoded into textures on the null device,
# under libFuzzer; seeds made from tests/fuzz/manifests/fuzz_texture_chunk.
zv_add_fuzz(fuzz_texture_chunk 10 ${CMAKE_SOURCE_DIR}/tests/fuzz/Texture_Chunk_fuzz.cpp MADE_SEEDS)

# The whole start-up read of a data file (pre-scan, every chunk reader in turn, preparation of
# what was read) under libFuzzer; seeds made from tests/fuzz/manifests/fuzz_load_sequence.
zv_add_fuzz(fuzz_load_sequence 10 ${CMAKE_SOURCE_DIR}/tests/fuzz/Load_Sequence_fuzz.cpp MADE_SEEDS)

# Bytecode loaded from a data file and run by the interpreter with a branch bound, under
# libFuzzer; seeds made from tests/fuzz/manifests/fuzz_bytecode_run (the assembly texts of
# tests/cli/bytecode).
zv_add_fuzz(fuzz_bytecode_run 10 ${CMAKE_SOURCE_DIR}/tests/fuzz/Bytecode_Run_fuzz.cpp MADE_SEEDS)

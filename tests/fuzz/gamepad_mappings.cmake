# Gamepad mapping files read into the database and applied to a virtual joystick, under
# libFuzzer; seeds are mapping texts written by tools/fuzzseeds.
zv_add_fuzz(fuzz_gamepad_mappings 10 ${CMAKE_SOURCE_DIR}/tests/fuzz/Gamepad_Mappings_fuzz.cpp MADE_SEEDS)

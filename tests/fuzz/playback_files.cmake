# Playback files read a record a step and put through the input phases, under libFuzzer; seeds
# are made by the replay writer (tools/fuzzseeds).
zv_add_fuzz(fuzz_playback_files 10 ${CMAKE_SOURCE_DIR}/tests/fuzz/Playback_Files_fuzz.cpp MADE_SEEDS)

# Zip archives unpacked by zip_unzip and the extractor under libFuzzer; seeds are archives
# written with libzip (tools/fuzzseeds).
zv_add_fuzz(fuzz_zip_archives 10 ${CMAKE_SOURCE_DIR}/tests/fuzz/Zip_Archives_fuzz.cpp MADE_SEEDS)

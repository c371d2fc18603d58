# The data file's container, header and loader-chunk readers under libFuzzer; seeds are small
# data files written by the data-file tool (tests/fuzz/seeds/fuzz_runner_form).
zv_add_fuzz(fuzz_runner_form 20
  ${CMAKE_SOURCE_DIR}/tests/fuzz/Runner_Form_fuzz.cpp
  ${CMAKE_SOURCE_DIR}/engine/Files/Runner/Runner_FormReader.cpp)

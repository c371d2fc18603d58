# The command-line tests (tests/cli/Runner_Cli_test.cpp) run the built runner and the data-file tool.
add_dependencies(zv_tests runner zvdatafile_tool game_data replay)
target_compile_definitions(zv_testsupport PRIVATE ZV_BINARY_DIR="${CMAKE_BINARY_DIR}")

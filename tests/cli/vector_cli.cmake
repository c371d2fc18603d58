# The vector-sprite command-line tests (tests/cli/Vector_Cli_test.cpp) read the generated vector data.
add_dependencies(zv_tests vector_data)

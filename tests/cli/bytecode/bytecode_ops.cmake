# The operator programs: bytecode_opsgen writes assembly texts that run every operator
# instruction over the operand types of its tables; tests/cli/Bytecode_Ops_test.cpp runs them
# and compares what they print with tests/golden/bytecode.
add_executable(bytecode_opsgen ${CMAKE_SOURCE_DIR}/tests/cli/bytecode/Bytecode_OpsGen.cpp)
target_compile_options(bytecode_opsgen PRIVATE ${ZV_WARNINGS})
set(ZV_OPS_DIR ${CMAKE_BINARY_DIR}/bytecode-ops)
set(ZV_OPS_OUTPUTS)
foreach(name arith bitwise unary compare conv object)
  list(APPEND ZV_OPS_OUTPUTS ${ZV_OPS_DIR}/${name}.asm)
endforeach()
add_custom_command(
  OUTPUT ${ZV_OPS_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZV_OPS_DIR}
  COMMAND bytecode_opsgen ${ZV_OPS_DIR}
  DEPENDS bytecode_opsgen
  COMMENT "Writing the operator programs"
  VERBATIM)
add_custom_target(bytecode_ops_asm ALL DEPENDS ${ZV_OPS_OUTPUTS})
add_dependencies(zv_tests bytecode_ops_asm)

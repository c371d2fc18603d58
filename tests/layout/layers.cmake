# The build holds the layers: a source compiled as the engine's own files are (their include
# paths, definitions and options) cannot find SDL's header. The probe is built only by the test.
add_library(zv_engine_sdl_probe OBJECT EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/layout/EngineSdl_probe.cpp)
target_include_directories(zv_engine_sdl_probe PRIVATE $<TARGET_PROPERTY:zvengine,INCLUDE_DIRECTORIES>)
target_compile_definitions(zv_engine_sdl_probe PRIVATE $<TARGET_PROPERTY:zvengine,COMPILE_DEFINITIONS>)
target_compile_options(zv_engine_sdl_probe PRIVATE $<TARGET_PROPERTY:zvengine,COMPILE_OPTIONS>)
add_test(NAME engine_reaches_no_sdl
         COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target zv_engine_sdl_probe)
set_tests_properties(engine_reaches_no_sdl PROPERTIES
  PASS_REGULAR_EXPRESSION "EngineSdl_probe\\.cpp:[0-9]+:[0-9]+: (fatal )?error: 'SDL\\.h' file not found|SDL\\.h: No such file"
  TIMEOUT 120)

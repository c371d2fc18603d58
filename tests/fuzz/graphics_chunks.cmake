# The shader, texture-group and embedded-image chunk readers and the shader blob parser under
# libFuzzer, with the engine compiled again for coverage.
zv_add_fuzz(fuzz_graphics_chunks 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/Graphics_Chunks_fuzz.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_graphics_chunks)
  target_link_libraries(fuzz_graphics_chunks PRIVATE $<TARGET_PROPERTY:zvengine,INTERFACE_LINK_LIBRARIES>)
endif()

# The skeleton atlas and JSON readers against arbitrary bytes, with what they read posed,
# animated, bounded and clipped; the engine compiled again for coverage.
zv_add_fuzz(fuzz_skeleton_texts 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_skeleton_texts.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_skeleton_texts)
  target_link_libraries(fuzz_skeleton_texts PRIVATE $<TARGET_PROPERTY:zvengine,INTERFACE_LINK_LIBRARIES>)
endif()

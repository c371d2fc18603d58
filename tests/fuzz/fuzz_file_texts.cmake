# The INI, high-score, CSV and JSON readers against arbitrary bytes, with the engine compiled
# again for coverage.
zv_add_fuzz(fuzz_file_texts 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_file_texts.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_file_texts)
  target_link_libraries(fuzz_file_texts PRIVATE $<TARGET_PROPERTY:zvengine,INTERFACE_LINK_LIBRARIES>)
endif()

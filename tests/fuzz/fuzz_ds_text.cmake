# The data-structure text readers against arbitrary texts, with the engine compiled again
# for coverage.
zv_add_fuzz(fuzz_ds_text 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_ds_text.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_ds_text)
  target_link_libraries(fuzz_ds_text PRIVATE $<TARGET_PROPERTY:zvengine,INTERFACE_LINK_LIBRARIES>)
endif()

# The vector data reader of kind-1 sprite records, with drawing and shape tests of what it
# accepts, under libFuzzer, with the engine compiled again for coverage.
zv_add_fuzz(fuzz_vector_data 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/Vector_Data_fuzz.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_vector_data)
  target_link_libraries(fuzz_vector_data PRIVATE $<TARGET_PROPERTY:zvengine,INTERFACE_LINK_LIBRARIES>)
endif()

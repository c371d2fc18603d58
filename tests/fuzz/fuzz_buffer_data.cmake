# Buffer data from files and the network under libFuzzer: inflating, Base64 decoding, typed
# reads of every kind and copies around a wrap buffer's end.
zv_add_fuzz(fuzz_buffer_data 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_buffer_data.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_buffer_data)
  target_link_libraries(fuzz_buffer_data PRIVATE $<TARGET_PROPERTY:zvengine,INTERFACE_LINK_LIBRARIES>)
endif()

# The ROOM chunk reader under libFuzzer, with the engine compiled in (rooms make code records
# and call into the object and instance code); seeds are data files written by the data-file tool.
zv_add_fuzz(fuzz_room_chunks 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/Room_Chunks_fuzz.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_room_chunks)
  target_link_libraries(fuzz_room_chunks PRIVATE $<TARGET_PROPERTY:zvengine,INTERFACE_LINK_LIBRARIES>)
endif()

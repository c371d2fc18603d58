# The audio engine's SOND, AGRP and AUDO readers and the Ogg decoding of their blobs under
# libFuzzer, with the engine compiled again for coverage; seeds are small data files written by
# the data-file tool (tests/fuzz/seeds/fuzz_audio_chunks, each with one leading byte).
zv_add_fuzz(fuzz_audio_chunks 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/Audio_Chunks_fuzz.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_audio_chunks)
  target_link_libraries(fuzz_audio_chunks PRIVATE $<TARGET_PROPERTY:zvengine,INTERFACE_LINK_LIBRARIES>)
endif()

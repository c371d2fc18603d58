# Audio-group files and MP3 music as they come from beside the program, under libFuzzer with
# the engine compiled again for coverage; seeds in tests/fuzz/seeds/fuzz_audio_group_files,
# each with one leading byte (even: a group file, odd: MP3 data).
zv_add_fuzz(fuzz_audio_group_files 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/Audio_Group_Files_fuzz.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_audio_group_files)
  target_link_libraries(fuzz_audio_group_files PRIVATE $<TARGET_PROPERTY:zvengine,INTERFACE_LINK_LIBRARIES>)
endif()

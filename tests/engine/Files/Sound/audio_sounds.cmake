# The test sounds: WAVs generated here, encoded to Ogg Vorbis with a fixed serial number (-s 1)
# so that rebuilds give the same bytes. The tests find them in ZV_BINARY_DIR/test_sounds.
find_program(ZV_OGGENC oggenc REQUIRED)
add_executable(audio_wavgen ${CMAKE_CURRENT_LIST_DIR}/audio_wavgen.cpp)
set(ZV_TEST_SOUNDS_DIR ${CMAKE_BINARY_DIR}/test_sounds)
set(ZV_TEST_SOUND_FILES)
# name channels rate seconds
foreach(spec "tone_mono;1;22050;0.5" "layer_mono;1;22050;1.0" "music_stereo;2;44100;1.5" "bench_music;2;44100;60")
  list(GET spec 0 name)
  list(GET spec 1 channels)
  list(GET spec 2 rate)
  list(GET spec 3 seconds)
  add_custom_command(
    OUTPUT ${ZV_TEST_SOUNDS_DIR}/${name}.ogg
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ZV_TEST_SOUNDS_DIR}
    COMMAND audio_wavgen ${ZV_TEST_SOUNDS_DIR}/${name}.wav ${channels} ${rate} ${seconds}
    COMMAND ${ZV_OGGENC} -Q -s 1 -q 3 -o ${ZV_TEST_SOUNDS_DIR}/${name}.ogg ${ZV_TEST_SOUNDS_DIR}/${name}.wav
    DEPENDS audio_wavgen
    COMMENT "Encoding the test sound ${name}.ogg"
    VERBATIM)
  list(APPEND ZV_TEST_SOUND_FILES ${ZV_TEST_SOUNDS_DIR}/${name}.ogg)
endforeach()
add_custom_target(test_sounds ALL DEPENDS ${ZV_TEST_SOUND_FILES})
add_dependencies(zv_tests test_sounds)

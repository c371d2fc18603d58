# Ogg Vorbis files streamed with audio_create_stream, played and mixed on a threadless device,
# under libFuzzer. The seeds are short tones made by the test WAV writer and encoded with
# oggenc (a fixed serial number, so every build writes the same bytes).
zv_add_fuzz(fuzz_ogg_streams 10 ${CMAKE_SOURCE_DIR}/tests/fuzz/Ogg_Streams_fuzz.cpp MADE_SEEDS)
if(TARGET fuzz_ogg_streams)
  set(folder ${CMAKE_BINARY_DIR}/fuzz_seeds/fuzz_ogg_streams)
  find_program(ZV_OGGENC oggenc REQUIRED)
  set(made)
  # name channels rate seconds
  foreach(spec "mono.ogg;1;8000;0.2" "stereo.ogg;2;11025;0.3")
    list(GET spec 0 name)
    list(GET spec 1 channels)
    list(GET spec 2 rate)
    list(GET spec 3 seconds)
    set(work ${CMAKE_BINARY_DIR}/fuzz_seeds/fuzz_ogg_streams_work/${name})
    add_custom_command(
      OUTPUT ${folder}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder} ${CMAKE_BINARY_DIR}/fuzz_seeds/fuzz_ogg_streams_work
      COMMAND audio_wavgen ${work}.wav ${channels} ${rate} ${seconds}
      COMMAND ${ZV_OGGENC} -Q -s 1 -q 0 -o ${folder}/${name} ${work}.wav
      DEPENDS audio_wavgen
      COMMENT "Encoding the fuzz seed ${name}"
      VERBATIM)
    list(APPEND made ${folder}/${name})
  endforeach()
  add_custom_target(fuzz_ogg_streams_encoded DEPENDS ${made})
  add_dependencies(fuzz_ogg_streams fuzz_ogg_streams_encoded)
endif()

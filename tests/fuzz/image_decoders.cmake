# The PNG, JPEG, GIF and BMP decoders under libFuzzer, with the engine compiled again for
# coverage.
zv_add_fuzz(fuzz_image_decoders 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/Image_Decoders_fuzz.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_image_decoders)
  target_link_libraries(fuzz_image_decoders PRIVATE $<TARGET_PROPERTY:zvengine,INTERFACE_LINK_LIBRARIES>)
endif()

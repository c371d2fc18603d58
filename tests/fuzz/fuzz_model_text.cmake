# The legacy 3D model text reader against arbitrary bytes, with the engine compiled again for
# coverage.
zv_add_fuzz(fuzz_model_text 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/fuzz_model_text.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_model_text)
  target_link_libraries(fuzz_model_text PRIVATE $<TARGET_PROPERTY:zvengine,INTERFACE_LINK_LIBRARIES>)
endif()

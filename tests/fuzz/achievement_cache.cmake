# The achievement cache reader under libFuzzer; the seeds are cache files our writer made
# (tests/fuzz/seeds/fuzz_achievement_cache).
zv_add_fuzz(fuzz_achievement_cache 20 ${CMAKE_SOURCE_DIR}/tests/fuzz/Achievement_Cache_fuzz.cpp ${ENGINE_SOURCES})
if(TARGET fuzz_achievement_cache)
  target_link_libraries(fuzz_achievement_cache PRIVATE $<TARGET_PROPERTY:zvengine,INTERFACE_LINK_LIBRARIES>)
endif()

# The test-skeleton generator (tools/skeletons) and the check that the skeletons committed
# under tests/fixtures/skeletons are exactly what it writes. After changing the generator,
# write them again with: build/tests/skeletons tests/fixtures/skeletons
add_executable(zvskeletons_tool ${CMAKE_SOURCE_DIR}/tools/skeletons/skeletons_tool.cpp)
zv_setup_target(zvskeletons_tool)
target_link_libraries(zvskeletons_tool PRIVATE zvdatafile)
set_target_properties(zvskeletons_tool PROPERTIES OUTPUT_NAME skeletons)
add_test(NAME skeletons_generated
         COMMAND zvskeletons_tool --check ${CMAKE_SOURCE_DIR}/tests/fixtures/skeletons)

# vectorgen: writes the test vector data as ".zvs" files into build/vectordata (the tests read
# them there and build them into data files).
add_executable(zvvectorgen_tool ${CMAKE_SOURCE_DIR}/tools/datafile/vectorgen_tool.cpp)
zv_setup_target(zvvectorgen_tool)
target_link_libraries(zvvectorgen_tool PRIVATE zvdatafile)
set_target_properties(zvvectorgen_tool PROPERTIES OUTPUT_NAME vectorgen)
set(ZV_VECTOR_DATA ${CMAKE_BINARY_DIR}/vectordata)
set(ZV_VECTOR_FILES)
foreach(name fills bitmaps timeline version4 pages)
  list(APPEND ZV_VECTOR_FILES ${ZV_VECTOR_DATA}/${name}.zvs)
endforeach()
add_custom_command(
  OUTPUT ${ZV_VECTOR_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZV_VECTOR_DATA}
  COMMAND zvvectorgen_tool ${ZV_VECTOR_DATA}
  DEPENDS zvvectorgen_tool
  COMMENT "Writing the test vector data"
  VERBATIM)
add_custom_target(vector_data ALL DEPENDS ${ZV_VECTOR_FILES})

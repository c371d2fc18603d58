# The table of compiled functions of a program, generated from its compiled-function manifest
# (tools/datafile/DataFile_Code.h). zv_compiled_table(target manifest) adds the generated
# source to the target; the data-file writer reads the same manifest for the code names.
include_guard(GLOBAL)

add_executable(zvcodetable_tool ${CMAKE_SOURCE_DIR}/tools/datafile/codetable_tool.cpp)
zv_setup_target(zvcodetable_tool)
target_link_libraries(zvcodetable_tool PRIVATE zvdatafile)
set_target_properties(zvcodetable_tool PROPERTIES OUTPUT_NAME codetable)

function(zv_compiled_table target manifest)
  set(out ${CMAKE_BINARY_DIR}/generated/${target}/CompiledTable_${target}.cpp)
  # The files the manifest includes are inputs too; a change to its include lines configures
  # again, so that they are known.
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
  get_filename_component(folder ${manifest} DIRECTORY)
  file(STRINGS ${manifest} includes REGEX "^[ \t]*include[ \t]")
  set(inputs ${manifest})
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*include[ \t]+([^ \t]+).*$" "\\1" name "${line}")
    if(IS_ABSOLUTE ${name})
      list(APPEND inputs ${name})
    else()
      list(APPEND inputs ${folder}/${name})
    endif()
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/${target}
    COMMAND zvcodetable_tool ${manifest} ${out}
    DEPENDS zvcodetable_tool ${inputs}
    COMMENT "Generating the compiled function table of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
  set_source_files_properties(${out} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

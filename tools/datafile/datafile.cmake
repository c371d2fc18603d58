# zv_datafile(OUTPUT FILE MANIFEST FILE [ARGS NAME=VALUE...] [DEPENDS ...] [COMMENT TEXT]) builds a
# data file from a manifest with the data-file tool. The tool writes a depfile (FILE.d) naming
# every file the build read (images, skeletons, shaders, code, included manifests, fonts...),
# so the data file is rebuilt when any of them changes. DEPENDS adds what must be made first.
include_guard(GLOBAL)

# The generators whose custom commands take a depfile; elsewhere the data file depends on
# its manifest and DEPENDS only.
if(CMAKE_GENERATOR MATCHES "Ninja|Makefiles|Xcode|Visual Studio")
  set(ZV_DATAFILE_DEPFILES ON)
else()
  set(ZV_DATAFILE_DEPFILES OFF)
endif()

function(zv_datafile)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "OUTPUT;MANIFEST;COMMENT" "ARGS;DEPENDS")
  if(NOT arg_OUTPUT OR NOT arg_MANIFEST OR arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "zv_datafile: expected OUTPUT FILE MANIFEST FILE [ARGS ...] [DEPENDS ...] [COMMENT TEXT]")
  endif()
  if(NOT arg_COMMENT)
    set(arg_COMMENT "Building the data file ${arg_OUTPUT}")
  endif()
  get_filename_component(folder ${arg_OUTPUT} DIRECTORY)
  set(depfile)
  set(depfile_option)
  if(ZV_DATAFILE_DEPFILES)
    set(depfile DEPFILE ${arg_OUTPUT}.d)
    set(depfile_option --depfile ${arg_OUTPUT}.d)
  endif()
  add_custom_command(
    OUTPUT ${arg_OUTPUT}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND zvdatafile_tool ${depfile_option} ${arg_MANIFEST} ${arg_OUTPUT} ${arg_ARGS}
    DEPENDS zvdatafile_tool ${arg_MANIFEST} ${arg_DEPENDS}
    ${depfile}
    COMMENT "${arg_COMMENT}"
    VERBATIM)
endfunction()

# Every header compiles on its own: one tiny source per header, generated in the build tree and
# compiled (never as a unity build) as part of the default build, so a header that leans on
# what an earlier include brought in fails the build.
#
# zv_header_alone(NAME ROOT root FOLDERS folder... LINK target...): the headers under the
# folders (relative to the source tree), each included by its path from root (empty: the top),
# compiled with the include paths and definitions of the LINK targets; nothing is linked.
function(zv_header_alone name)
  cmake_parse_arguments(arg "" "ROOT" "FOLDERS;LINK" ${ARGN})
  set(globs)
  foreach(folder ${arg_FOLDERS})
    list(APPEND globs ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  endforeach()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${globs})
  set(sources)
  foreach(header ${headers})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${header})
    set(include ${rel})
    if(arg_ROOT)
      string(REGEX REPLACE "^${arg_ROOT}/" "" include ${rel})
    endif()
    string(REGEX REPLACE "\\.h$" "_alone.cpp" source ${rel})
    set(out ${CMAKE_BINARY_DIR}/generated/header_alone/${source})
    file(CONFIGURE OUTPUT ${out} CONTENT "#include \"${include}\"\n" @ONLY)
    list(APPEND sources ${out})
  endforeach()
  add_library(${name} OBJECT ${sources})
  zv_setup_target(${name})
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${name} PRIVATE ${arg_LINK})
endfunction()

# Every header of the engine and the OS layer compiles on its own: one tiny source per header,
# generated in the build tree and compiled (never as a unity build) as part of the default
# build, so a header that leans on what an earlier include brought in fails the build.
file(GLOB_RECURSE ZV_ALONE_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/engine/*.h ${CMAKE_SOURCE_DIR}/os/*.h)
set(ZV_ALONE_SOURCES)
foreach(header ${ZV_ALONE_HEADERS})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${header})
  # Engine headers are included from the engine folder, OS headers from the top.
  string(REGEX REPLACE "^engine/" "" include ${rel})
  string(REGEX REPLACE "\\.h$" "_alone.cpp" source ${rel})
  set(out ${CMAKE_BINARY_DIR}/generated/header_alone/${source})
  file(CONFIGURE OUTPUT ${out} CONTENT "#include \"${include}\"\n" @ONLY)
  list(APPEND ZV_ALONE_SOURCES ${out})
endforeach()
add_library(zv_header_alone OBJECT ${ZV_ALONE_SOURCES})
zv_setup_target(zv_header_alone)
set_target_properties(zv_header_alone PROPERTIES UNITY_BUILD OFF)
# Only for the include paths and definitions the headers need; nothing is linked.
target_link_libraries(zv_header_alone PRIVATE zvengine)

# The general built-ins' zvcall tables (tests/harness/library), each run under two locales:
# no result may depend on the process locale. The clock is pinned; date_local runs in a
# fixed zone three hours east of UTC, the others in UTC.
if(TARGET zvcall)
  file(GLOB ZV_LIBRARY_CASES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/harness/library/*.cases)
  foreach(f ${ZV_LIBRARY_CASES})
    get_filename_component(n ${f} NAME_WE)
    set(zone UTC)
    if(n STREQUAL "date_local")
      set(zone XST-3)
    endif()
    foreach(loc C.UTF-8 de_DE.UTF-8)
      set(dir ${CMAKE_BINARY_DIR}/zvcall_library/${n}_${loc})
      file(MAKE_DIRECTORY ${dir})
      add_test(NAME zvcall_library_${n}_${loc}
               COMMAND ${CMAKE_COMMAND} -DZVCALL=$<TARGET_FILE:zvcall> -DCASES=${f}
                       -P ${CMAKE_SOURCE_DIR}/tools/harness/zvcall_table.cmake
               WORKING_DIRECTORY ${dir})
      set_tests_properties(zvcall_library_${n}_${loc} PROPERTIES TIMEOUT 60
                           ENVIRONMENT "${ZV_TEST_ENV};LC_ALL=${loc};TZ=${zone};ZV_TEST_CLOCK=951782400")
    endforeach()
  endforeach()
endif()

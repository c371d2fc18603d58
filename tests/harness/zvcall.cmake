# The built-in call harness: the in-process tests link its library, and zvcall itself runs
# tables of calls. zv_add_zvcall_table(name cases) runs one cases file through zvcall: each
# line "CALL => RESULT" (optionally "!! ERROR TEXT" after it) must print that result line,
# and the error texts must appear on standard error in that order.
if(TARGET zvharness)
  target_link_libraries(zv_tests PRIVATE zvharness)

  function(zv_add_zvcall_table name cases)
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DZVCALL=$<TARGET_FILE:zvcall> -DCASES=${cases}
                     -P ${CMAKE_SOURCE_DIR}/tools/harness/zvcall_table.cmake)
    set_tests_properties(${name} PROPERTIES TIMEOUT 60 ENVIRONMENT "${ZV_TEST_ENV}")
  endfunction()

  # The command line itself: usage, unknown names and bad argument words.
  add_test(NAME zvcall_usage COMMAND zvcall --bogus)
  set_tests_properties(zvcall_usage PROPERTIES WILL_FAIL TRUE)
  add_test(NAME zvcall_unknown_name COMMAND zvcall no_such_builtin r:1)
  set_tests_properties(zvcall_unknown_name PROPERTIES WILL_FAIL TRUE)
  zv_add_zvcall_table(zvcall_table_errors ${CMAKE_SOURCE_DIR}/tests/harness/zvcall_errors.cases)

  file(GLOB ZV_ZVCALL_CASES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/harness/cases/*.cases)
  foreach(f ${ZV_ZVCALL_CASES})
    get_filename_component(n ${f} NAME_WE)
    zv_add_zvcall_table(zvcall_${n} ${f})
  endforeach()
endif()

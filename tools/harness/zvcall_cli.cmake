# The zvcall command line itself: -DZVCALL=PATH (-DSANITIZED=ON in the sanitizer build). Each
# command must give its status, and its standard output and error must hold (or, with "!", not
# hold) the given texts ("<empty>": nothing at all).
function(zvcall_cli_expect name rc out err)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE got_out ERROR_VARIABLE got_err RESULT_VARIABLE got_rc)
  set(report "${ARGN} (${name}): status ${got_rc}\n--- stdout\n${got_out}--- stderr\n${got_err}")
  if(NOT got_rc STREQUAL rc)
    message(FATAL_ERROR "status ${got_rc}, wanted ${rc}: ${report}")
  endif()
  foreach(pair "out;${out}" "err;${err}")
    list(GET pair 0 stream)
    list(LENGTH pair n)
    if(n LESS 2)
      continue()
    endif()
    list(GET pair 1 want)
    set(text "${got_${stream}}")
    if(want MATCHES "^!(.*)$")
      string(FIND "${text}" "${CMAKE_MATCH_1}" at)
      if(NOT at EQUAL -1)
        message(FATAL_ERROR "std${stream} holds '${CMAKE_MATCH_1}': ${report}")
      endif()
    elseif(want STREQUAL "<empty>")
      if(NOT text STREQUAL "")
        message(FATAL_ERROR "std${stream} is not empty: ${report}")
      endif()
    else()
      string(FIND "${text}" "${want}" at)
      if(at EQUAL -1)
        message(FATAL_ERROR "std${stream} lacks '${want}': ${report}")
      endif()
    endif()
  endforeach()
endfunction()

zvcall_cli_expect("help" 0 "usage: zvcall" "<empty>" ${ZVCALL} --help)
zvcall_cli_expect("short help" 0 "usage: zvcall" "<empty>" ${ZVCALL} -h)
zvcall_cli_expect("an option zvcall does not take" 2 "<empty>" "zvcall: unknown option '--bogus'" ${ZVCALL} --bogus)
zvcall_cli_expect("an unknown name" 1 "<empty>" "zvcall: unknown built-in function 'no_such_builtin'"
                  ${ZVCALL} no_such_builtin r:1)
zvcall_cli_expect("a call that runs" 0 "number 3" "<empty>" ${ZVCALL} string_length s:abc)
# Memory running out (the address space held small) is reported on standard error with the
# size asked for; standard output stays empty. The sanitizer's allocator reports on its own.
if(NOT SANITIZED)
  zvcall_cli_expect("memory runs out" 255 "<empty>" "Out of Memory allocating "
                    bash -c "ulimit -v 600000 && exec \"$0\" array_create r:100000000 r:0" ${ZVCALL})
  zvcall_cli_expect("memory runs out" 255 "<empty>" "! 0 bytes"
                    bash -c "ulimit -v 600000 && exec \"$0\" array_create r:100000000 r:0" ${ZVCALL})
endif()

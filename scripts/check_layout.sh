#!/usr/bin/env bash
# Platform headers stay inside their backend folders; the engine reaches the system only
# through os/*.h. Tests and benchmarks keep the same rule, except the few files named below
# that drive a backend's own library directly.
set -u
root=${1:-.}
cd "$root" || exit 2
fail=0
sources=(engine game tools os tests bench)

# The exceptions outside the backend folders, each for the one library it needs:
sdl_users='tests/support/GpuTestWindow\.cpp|tests/os/sdl/SdlWindow_test\.cpp|tests/os/sdl/SdlInput_test\.cpp|bench/support/Bench_Gl\.cpp'  # the benchmarks' shared GL window
gl_users='bench/support/Bench_Gl\.cpp|bench/sprites_bench\.cpp|bench/primitives_bench\.cpp|bench/text_bench\.cpp|bench/vertex_buffer_bench\.cpp|bench/d3d_model_bench\.cpp|tests/os/gl/GlGpu_test\.cpp'  # the raw GL loops the drawing benchmarks are measured against; the text benchmark's glFinish; the GL device test reading the window
posix_users='tests/os/posix/PosixProcess_test\.cpp|tests/support/Test_HttpServer\.cpp'  # reads back the signal handlers and loads a library; the tests' HTTP server on 127.0.0.1 (the engine has no server sockets to lend it)
posix_users+='|tests/fuzz/Http_Responses_fuzz\.cpp'  # the HTTP fuzz target's server on 127.0.0.1, which sends the input as the response
posix_users+='|tests/support/Test_Heap\.cpp'  # the heap in use, read from the C library's allocator (mallinfo2)
posix_users+='|bench/network_bench\.cpp'  # the plain socket pair and the one poll() the network phase is measured against
sdl_users+='|tests/layout/EngineSdl_probe\.cpp'  # the probe that shows an engine file cannot find SDL's header

gl_users+='|bench/layers_draw_bench\.cpp'  # the layer drawing benchmark's raw loop

check() {  # pattern, allowed paths (a regex matched at the start of "file:"), description, folders...
  local pattern=$1 allowed=$2 what=$3 hits
  shift 3
  hits=$(grep -rnE "$pattern" "$@" --include='*.cpp' --include='*.h' --include='*.c' 2>/dev/null || true)
  if [[ -n "$allowed" ]]; then hits=$(grep -vE "^($allowed)[:/]" <<<"$hits" || true); fi
  if [[ -n "$hits" ]]; then
    echo "$what outside its place:"; echo "$hits"; fail=1
  fi
}

inc='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]'
check "$inc"'SDL' "os/sdl|os/gl|$sdl_users" "SDL header" "${sources[@]}"
check "$inc"'(GL/|GLES[0-9]*/|epoxy/|EGL/|KHR/)' "os/gl|$gl_users" "GL header" "${sources[@]}"
check "$inc"'curl/' "os/curl" "curl header" "${sources[@]}"

# POSIX and Linux system headers (the C++ forms such as <csignal> and <ctime> are standard).
posix_headers=(
  'sys/' 'linux/' 'asm/' 'asm-generic/' 'bits/' 'gnu/' 'net/' 'netinet/' 'netinet6/' 'arpa/' 'netpacket/'
  'rpc/' 'scsi/' 'sound/' 'mtd/' 'xen/'
  'aio' 'alloca' 'argp' 'byteswap' 'cpio' 'crypt' 'dirent' 'dlfcn' 'elf' 'endian' 'envz' 'err' 'error'
  'execinfo' 'fcntl' 'features' 'fmtmsg' 'fnmatch' 'fstab' 'ftw' 'getopt' 'glob' 'grp' 'iconv' 'ifaddrs'
  'langinfo' 'libgen' 'libintl' 'link' 'malloc' 'mcheck' 'memory' 'mntent' 'monetary' 'mqueue' 'ndbm'
  'netdb' 'nl_types' 'obstack' 'paths' 'poll' 'printf' 'pthread' 'pty' 'pwd' 'regex' 'resolv' 'sched'
  'search' 'semaphore' 'sgtty' 'shadow' 'signal' 'spawn' 'stdio_ext' 'strings' 'stropts' 'syscall'
  'sysexits' 'syslog' 'tar' 'termio' 'termios' 'thread_db' 'time' 'ttyent' 'ucontext' 'ulimit' 'unistd'
  'ustat' 'utime' 'utmp' 'utmpx' 'values' 'wait' 'wordexp'
)
names=""
for h in "${posix_headers[@]}"; do
  if [[ $h == */ ]]; then names+="|${h//./\\.}"; else names+="|${h//./\\.}\.h[>\"]"; fi
done
check "$inc(${names:1})" "os/posix|$posix_users" "POSIX or Linux system header" "${sources[@]}"

# The engine's clock, environment and thread lookups go through os/Clock.h, os/Process.h and
# os/Thread.h, so that tests can drive them and a port replaces one folder.
check '#[[:space:]]*include[[:space:]]*<chrono>|std::chrono|std::this_thread|std::getenv|(^|[^_[:alnum:]])getenv[[:space:]]*\(' \
  "" "Clock, thread or environment call (use os/Clock.h, os/Thread.h, os/Process.h)" engine
# The engine opens files only through os/FileStream.h (the path policy: links, FIFOs and
# devices refused) and reads the wall clock only through os/Clock.h. No engine file is an
# exception today; one that must be is named here with its reason, as above.
file_users=''
check '(^|[^_[:alnum:]])fopen[[:space:]]*\(' "$file_users" "fopen (use FileStream_Open of os/FileStream.h)" engine
check '#[[:space:]]*include[[:space:]]*<filesystem>|std::filesystem' "$file_users" \
  "std::filesystem (use os/Folders.h and os/FileStream.h)" engine
clock_users=''
check 'std::time[[:space:]]*\(' "$clock_users" "std::time (use the wall-clock read of os/Clock.h)" engine
exit $fail

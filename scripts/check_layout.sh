#!/usr/bin/env bash
# Platform headers stay inside their backend folders; the engine reaches the system only
# through os/*.h.
set -u
root=${1:-.}
cd "$root" || exit 2
fail=0
check() {  # pattern, allowed folder, description
  local hits
  hits=$(grep -rnE "$1" engine game tools os --include='*.cpp' --include='*.h' 2>/dev/null | grep -vE "^$2/" || true)
  if [[ -n "$hits" ]]; then
    echo "$3 outside $2/:"; echo "$hits"; fail=1
  fi
}
check '#include *[<"]SDL' "os/(sdl|gl)" "SDL header"
check '#include *[<"](GL/|epoxy/|EGL/)' os/gl "GL header"
check '#include *<(pthread\.h|sys/socket\.h|unistd\.h|dlfcn\.h|sys/mman\.h|poll\.h|netinet/|arpa/|sys/wait\.h|spawn\.h|signal\.h)' os/posix "POSIX header"
check '#include *[<"]curl/' os/curl "curl header"
exit $fail

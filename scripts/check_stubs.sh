#!/usr/bin/env bash
# Loose ends of finished work: a file includes a header of engine/Stubs/ only to call one of its
# placeholders, and every TODO names the open issue it waits for, as "TODO(<short name> issue)".
set -u
root=${1:-.}
cd "$root" || exit 2
fail=0
sources=(engine game tools os tests bench)

for header in engine/Stubs/*.h; do
  [[ -f $header ]] || continue
  # The names the header declares: the word before each "(" of a declaration line.
  names=$(grep -vE '^[[:space:]]*(//|#)' "$header" | grep -oE '[A-Za-z_][A-Za-z0-9_]*[[:space:]]*\(' |
    sed -E 's/[[:space:]]*\($//' | sort -u | paste -sd'|' -)
  [[ -n $names ]] || continue
  stub=${header#engine/}
  while IFS= read -r user; do
    [[ -z $user || $user == "${header%.h}.cpp" ]] && continue
    if ! grep -v '#[[:space:]]*include' "$user" | grep -qwE "$names"; then
      echo "$user includes $stub but calls none of its placeholders"
      fail=1
    fi
  done < <(grep -rlE "#[[:space:]]*include[[:space:]]*\"$stub\"" "${sources[@]}" --include='*.cpp' --include='*.h' 2>/dev/null)
done

todos=$(grep -rnE '\bTODO\b' "${sources[@]}" --include='*.cpp' --include='*.h' --include='*.c' 2>/dev/null |
  grep -vE 'TODO\([a-z0-9][a-z0-9-]* issue\)' || true)
if [[ -n $todos ]]; then
  echo "TODO without the short name of its issue, as TODO(<short name> issue):"
  echo "$todos"
  fail=1
fi
exit $fail

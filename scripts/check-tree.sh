#!/usr/bin/env bash
# Fails when a layer includes upwards (core or platform from ui or Qt, platform or its
# tests from core), when core includes a system header (<unistd.h>, <sys/...>, <windows.h>,
# ...: those belong in src/platform/), or when a file under src/, tests/ or bench/ is not
# formatted as .clang-format says; or when the README's map and the files disagree (a named
# file missing, a window or a source file of src/ in no row).
set -euo pipefail
cd "$(dirname "$0")/.."
fail=0

violations() {  # folder, pattern of forbidden include lines
  grep -rnE --include='*.h' --include='*.cpp' "$2" "$1" || true
}
report() {
  if [ -n "$2" ]; then
    echo "check-tree: $1:" >&2
    echo "$2" >&2
    fail=1
  fi
}
qt='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]Q[A-Za-z]*(/|[">])'
report "core or platform includes ui" "$(violations src/core '^[[:space:]]*#[[:space:]]*include[[:space:]]*"ui/'; violations src/platform '^[[:space:]]*#[[:space:]]*include[[:space:]]*"ui/')"
report "core or platform includes Qt" "$(violations src/core "$qt"; violations src/platform "$qt")"
# Core includes the C++ standard library (names without ".h" or "/") and compiler
# intrinsics only; anything else in angle brackets is the operating system's.
system_header='^[^:]+:[0-9]+:[[:space:]]*#[[:space:]]*include[[:space:]]*<([a-z_0-9]+|[a-z_0-9]*intrin\.h|arm_neon\.h)>'
report "core includes a system header (use src/platform/)" "$(violations src/core '^[[:space:]]*#[[:space:]]*include[[:space:]]*<' | grep -vE "$system_header" || true)"
report "platform includes core" "$(violations src/platform '^[[:space:]]*#[[:space:]]*include[[:space:]]*"core/')"
report "platform tests include core, ui or Qt" "$(violations tests/platform '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(core|ui)/'; violations tests/platform "$qt")"
if [ -d src/cli ]; then
  report "command line includes ui or Qt" "$(violations src/cli '^[[:space:]]*#[[:space:]]*include[[:space:]]*"ui/'; violations src/cli "$qt")"
fi

# The README's map names files that exist, and every window is in it.
map=$(sed -n '/^## Map$/,/^## Words$/p' README.md)
missing=$(grep -oE '`(src|tests|bench|packaging)/[^`*]+`' <<<"$map" | tr -d '`' | sort -u |
  while read -r f; do [ -e "$f" ] || echo "$f"; done)
report "README map names missing files" "$missing"
unmapped=$(grep -rlE --include='*.h' '^class T[A-Za-z]+[^;]*: public Q(Dialog|MainWindow|Widget)' src/ui |
  while read -r f; do grep -qF "\`$f\`" <<<"$map" || echo "$f"; done)
report "windows missing from the README map" "$unmapped"
# Every source file of src/ is in a row: by its name, by its .h or .cpp of the same name,
# by a row's "*" pattern, or, for a platform implementation, by its header.
mapfile -t named < <(grep -oE '`(src|tests|bench|packaging)/[^`]+`' <<<"$map" | tr -d '`' | sort -u)
in_map() {  # file
  local f=$1 n stem=${1%.*} base
  for n in "${named[@]}"; do
    # shellcheck disable=SC2053 # a row's "*" is a pattern
    if [[ $f == $n || $stem == "${n%.*}" ]]; then return 0; fi
  done
  case "$f" in
    src/platform/posix/*_posix.cpp | src/platform/win32/*_win32.cpp)
      base=${stem##*/}
      base=${base%_posix}
      base=${base%_win32}
      for n in "${named[@]}"; do [ "$n" != "src/platform/$base.h" ] || return 0; done
      ;;
  esac
  return 1
}
unlisted=$(git ls-files -co --exclude-standard -- 'src/*.h' 'src/*.cpp' 'src/*.h.in' |
  while read -r f; do in_map "$f" || echo "$f"; done)
report "source files in no row of the README map" "$unlisted"

format=$(command -v clang-format || true)
if [ -z "$format" ]; then
  echo "check-tree: clang-format not found" >&2
  exit 1
fi
mapfile -t files < <(git ls-files -co --exclude-standard -- 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp')
if ((${#files[@]})) && ! "$format" --dry-run -Werror "${files[@]}" 2>/tmp/check-tree-format.$$; then
  head -n 40 /tmp/check-tree-format.$$ >&2
  echo "check-tree: not formatted (clang-format -i on the files above)" >&2
  fail=1
fi
rm -f /tmp/check-tree-format.$$
exit "$fail"

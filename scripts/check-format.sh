#!/usr/bin/env bash
# Checks that every tracked C++ source is formatted as .clang-format says
# (clang-format 14 from Debian).
#   scripts/check-format.sh          names the files that differ; exit 1 when any does
#   scripts/check-format.sh --fix    reformats them in place
#   CLANG_FORMAT=<path>              another clang-format 14 binary
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 2

formatter=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$formatter" >/dev/null 2>&1; then
  echo "check-format: $formatter not found (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc')
if [ ${#files[@]} -eq 0 ]; then
  exit 0
fi

if [ "${1:-}" = "--fix" ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 20 -P 4 "$formatter" -i --style=file
  exit $?
fi

# One file per call, so that the files that differ can be named.
differing=$(printf '%s\0' "${files[@]}" | xargs -0 -P 4 -I{} sh -c \
  '"$0" --dry-run --Werror --style=file "$1" >/dev/null 2>&1 || echo "$1"' "$formatter" {} | sort)
if [ -n "$differing" ]; then
  count=$(printf '%s\n' "$differing" | wc -l)
  echo "check-format: $count file(s) differ from .clang-format:" >&2
  printf '  %s\n' $differing >&2
  echo "check-format: run scripts/check-format.sh --fix (or clang-format-14 -i <file>)" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files match .clang-format"

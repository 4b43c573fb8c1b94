#!/usr/bin/env bash
# Runs a fuzzing campaign of one harness for a given time, in the clang build
# (build/clang, shared with the clang run of scripts/test.sh: clang 14, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer).
#   scripts/fuzz.sh Base64 60          one minute on fuzz/Base64Fuzz.cpp
#   scripts/fuzz.sh list               the harnesses there are
#   JOBS=4 scripts/fuzz.sh ConfigFile 600 -max_len=4096   more libFuzzer options after the time
# The working corpus starts from fuzz/seeds/<Name>/ and grows in build/clang/corpus/<Name>/;
# a crash lands in build/clang/artifacts/<Name>/. Once its cause is mended, copy the input
# into fuzz/regressions/<Name>/ so every build replays it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 1 ] || [ "$1" = list ]; then
  for f in "$root"/fuzz/*Fuzz.cpp; do basename "$f" Fuzz.cpp; done
  [ $# -ge 1 ] && exit 0
  echo "usage: scripts/fuzz.sh <harness> <seconds> [libFuzzer options...]" >&2
  exit 2
fi
name=$1
seconds=${2:?usage: scripts/fuzz.sh <harness> <seconds> [libFuzzer options...]}
shift 2
if [ ! -f "$root/fuzz/${name}Fuzz.cpp" ]; then
  echo "no harness fuzz/${name}Fuzz.cpp (scripts/fuzz.sh list shows them)" >&2
  exit 2
fi
jobs=${JOBS:-4}
dir="$root/build/clang"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
  -DSANITIZE=address -DFUZZ=ON -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$dir" --target "${name}Fuzz" -j "$jobs"

corpus="$dir/corpus/$name"
artifacts="$dir/artifacts/$name/"
mkdir -p "$corpus" "$artifacts"
seeds=()
for folder in "$root/fuzz/seeds/$name" "$root/fuzz/regressions/$name"; do
  [ -d "$folder" ] && seeds+=("$folder")
done
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$dir/fuzz/${name}Fuzz" -max_total_time="$seconds" -artifact_prefix="$artifacts" -timeout=10 -rss_limit_mb=2048 \
  "$@" "$corpus" ${seeds[@]+"${seeds[@]}"}

#!/usr/bin/env bash
# Builds and runs every test: a normal build (with the benchmarks in smoke mode),
# then AddressSanitizer + UndefinedBehaviorSanitizer, then ThreadSanitizer, then a
# clang 14 build that must compile warning-free (warnings are errors there) and
# builds the libFuzzer harnesses, whose saved inputs it replays (the other builds
# replay them too, without libFuzzer).
#   scripts/test.sh               all four
#   scripts/test.sh normal asan   just those
#   JOBS=4 scripts/test.sh        fewer parallel jobs (default: every core)
#   CHECK_FORMAT=off scripts/test.sh  skip the format gate (scripts/check-format.sh),
#                                 which otherwise fails the run on a formatting difference
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" || exit 1

jobs=${JOBS:-$(nproc)}
variants=("$@")
[ ${#variants[@]} -eq 0 ] && variants=(normal asan tsan clang)

failed=()

# The format gate: a formatting difference fails the run.
check_format=${CHECK_FORMAT:-on}
if [ "$check_format" = on ]; then
  echo "=== format ==="
  if ! bash "$root/scripts/check-format.sh"; then
    failed+=("format")
  fi
fi

for v in "${variants[@]}"; do
  case "$v" in
    normal) sanitize=none;    exclude="" ;;
    asan)   sanitize=address; exclude="bench|no_asan" ;;
    tsan)   sanitize=thread;  exclude="bench|no_tsan" ;;
    clang)  sanitize=address; exclude="" ;;
    *) echo "unknown variant: $v" >&2; exit 2 ;;
  esac
  dir="$root/build/$v"
  configure=(-S "$root" -B "$dir" -G Ninja -DSANITIZE=$sanitize)
  # The clang run's tests are the fuzz replays: the rest already ran under gcc's sanitizers.
  label=""
  if [ "$v" = clang ]; then
    configure+=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DFUZZ=ON -DWARNINGS_AS_ERRORS=ON)
    label=fuzz
  fi
  echo "=== $v build ==="
  if ! cmake "${configure[@]}"; then
    failed+=("$v:configure"); continue
  fi
  if ! cmake --build "$dir" -j "$jobs"; then
    failed+=("$v:build"); continue
  fi
  echo "=== $v tests ==="
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
  ctest_args=(--test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600)
  [ -n "$exclude" ] && ctest_args+=(-LE "$exclude")
  [ -n "$label" ] && ctest_args+=(-L "$label")
  if ! ctest "${ctest_args[@]}"; then
    failed+=("$v:tests")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All test runs passed: ${variants[*]}"

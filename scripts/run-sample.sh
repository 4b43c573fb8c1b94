#!/usr/bin/env bash
# Builds the host program and runs the sample app on it.
#   scripts/run-sample.sh                 600 frames at 60 frames a second
#   scripts/run-sample.sh --frames 120    any orvantix-host options instead
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

dir="$root/build/normal"
cmake -S "$root" -B "$dir" -G Ninja -DSANITIZE=none
cmake --build "$dir" --target orvantix-host -j "$(nproc)"

writable="${ORVANTIX_WRITABLE:-$root/build/sample-writable}"
mkdir -p "$writable"
args=("$@")
[ ${#args[@]} -eq 0 ] && args=(--frames 600 --trace 2)
exec "$dir/Host/orvantix-host" --resources "$root/SampleApp" --writable "$writable" "${args[@]}"

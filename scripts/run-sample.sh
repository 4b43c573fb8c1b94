#!/usr/bin/env bash
# Builds the host program and runs the sample app on it.
#   scripts/run-sample.sh                 the main road against the local test platform
#                                         (started and stopped here), a readable account
#                                         of each step; non-zero when a step fails
#   scripts/run-sample.sh --frames 600    the offline sample with these orvantix-host options
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"

dir="$root/build/normal"
cmake -S "$root" -B "$dir" -G Ninja -DSANITIZE=none
cmake --build "$dir" --target orvantix-host LocalPlatform -j "$(nproc)"

if [ $# -gt 0 ]; then
    writable="${ORVANTIX_WRITABLE:-$root/build/sample-writable}"
    mkdir -p "$writable"
    exec "$dir/Host/orvantix-host" --resources "$root/SampleApp" --writable "$writable" "$@"
fi

# The second run on the same writable folder reuses the patch and the guest identity.
writable="${ORVANTIX_WRITABLE:-$root/build/road-writable}"
data="$root/build/local-platform"
mkdir -p "$writable" "$data"
ORVANTIX_BUILD="$dir" ORVANTIX_PLATFORM_DATA="$data" bash "$root/testing/local-platform.sh" -- \
    "$dir/Host/orvantix-host" --resources "$root/SampleApp" --writable "$writable" \
    --platform "$data/platform.ini" --seconds 90 --trace 3

#!/usr/bin/env bash
# Starts the local test platform (testing/LocalPlatform, built in build/normal or
# $ORVANTIX_BUILD) on loopback ports it chooses, writes its data and ports to
# $ORVANTIX_PLATFORM_DATA (default build/local-platform) and, with a command after
# "--", runs the command and stops the platform when it ends:
#   testing/local-platform.sh [--fault NAME]... [-- COMMAND ARGS...]
# The command finds the platform's file at $ORVANTIX_PLATFORM_DATA/platform.ini.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${ORVANTIX_BUILD:-$root/build/normal}"
data="${ORVANTIX_PLATFORM_DATA:-$root/build/local-platform}"
mkdir -p "$data"
export ORVANTIX_PLATFORM_DATA="$data"
exec "$build/testing/LocalPlatform" --data "$data" "$@"

#!/usr/bin/env bash
# Installs the Debian packages the build and the tests use. Safe to run again:
# apt-get runs only when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libboost-dev libboost-thread-dev libboost-system-dev libboost-date-time-dev
  libboost-regex-dev libboost-filesystem-dev libboost-random-dev
  libluajit-5.1-dev luajit lua-cjson-dev
  libjsoncpp-dev libtinyxml2-dev rapidjson-dev
  libsqlite3-dev libcurl4-openssl-dev libminizip-dev zlib1g-dev libpng-dev
  openjdk-17-jdk-headless
  libjpeg-dev libssl-dev openssl
  clang-14 libclang-rt-14-dev clang-format-14
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the local test service need.
# Idempotent: does nothing when everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libboost-dev libboost-locale-dev libboost-log-dev libboost-filesystem-dev
  libboost-regex-dev libboost-thread-dev libboost-date-time-dev libboost-nowide-dev
  libboost-system-dev
  rapidjson-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev googletest
  gettext openssl python3 ca-certificates
)
# clang and its runtime libraries (libFuzzer, the sanitizers) for fuzz/run.sh.
if [ "${TARVIK_FUZZ_DEPS:-}" = "1" ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi
if [ "${TARVIK_BENCH:-}" = "1" ]; then
  packages+=(libbenchmark-dev curl jq hyperfine)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Set-up for a Debian 12 machine: installs what is missing, builds, then runs or tests.
#   ./setup.sh run     build what the console needs and start demo_qz on the default simulated
#                      device, in the build's working folder build/default/work
#   ./setup.sh test    build everything and run every test
#   ./setup.sh deps [--asan] [--cross]   install the build's packages only
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ make pkg-config git ca-certificates
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libssl-dev libdvbcsa-dev
  libdirectfb-dev libdirectfb-extra android-libutils-dev android-liblog-dev
  libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libavformat-dev)
# Tests only: an outside section decoder checks the generated test streams.
PACKAGES+=(libdvbpsi-dev)
# An independent teletext decoder for the analog teletext tests (host only; skipped without it).
PACKAGES+=(libzvbi-dev)
# Tests only: an outside EDID checker judges the EDID the ARC flow writes (skipped without it).
PACKAGES+=(edid-decode)
# The keypad viewer's font on the default device.
PACKAGES+=(fonts-dejavu-core)
# tools/run-tests-whole, which reads CTest's list of the tests.
PACKAGES+=(python3)
# The README's roads look at captures and make streams with the ffmpeg program (the build and the
# tests do not run it).
PACKAGES+=(ffmpeg)
ASAN_PACKAGES=(clang libclang-rt-14-dev)
CROSS_PACKAGES=(g++-arm-linux-gnueabihf qemu-user libc6:armhf libstdc++6:armhf
  libgtest-dev:armhf libgmock-dev:armhf libssl-dev:armhf libdvbcsa-dev:armhf
  libdirectfb-dev:armhf android-libutils-dev:armhf android-liblog-dev:armhf
  libavcodec-dev:armhf libavutil-dev:armhf libswscale-dev:armhf libswresample-dev:armhf libavformat-dev:armhf)
CROSS_PACKAGES+=(libdvbpsi-dev:armhf)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

deps() {
  local want=("${PACKAGES[@]}") missing=() p
  for a in "$@"; do
    case "$a" in
      --asan) want+=("${ASAN_PACKAGES[@]}") ;;
      --cross) want+=("${CROSS_PACKAGES[@]}") ;;
    esac
  done
  if printf '%s\n' "${want[@]}" | grep -q ':armhf' && ! dpkg --print-foreign-architectures | grep -qx armhf; then
    as_root dpkg --add-architecture armhf
    as_root apt-get update
  fi
  for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    [ -n "${QZ_SKIP_APT_UPDATE:-}" ] || as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# With target names only those (and what they need), else the whole build.
build() {
  cmake --preset default >/dev/null
  local targets=() t
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build --preset default -j "$(nproc)" "${targets[@]}"
}

# The console, the default device it runs on and the media module its first decode loads.
CONSOLE_TARGETS=(demo_qz qz_sim_default qzmedia_ffmpeg)
# The console's working folder: the files a road writes (captures, logs) land there, not in the
# source tree.
WORK_DIR=build/default/work

case "${1:-}" in
  run)  deps; build "${CONSOLE_TARGETS[@]}"; mkdir -p "$WORK_DIR"; cd "$WORK_DIR"; exec ../console/demo_qz ;;
  test) deps; build; ctest --preset default -j "$(nproc)" ;;
  deps) shift; deps "$@" ;;
  *) echo "usage: $0 run|test|deps [--asan] [--cross]" >&2; exit 2 ;;
esac

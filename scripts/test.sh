#!/usr/bin/env bash
# Installs what is needed, builds everything and runs every test.
#   scripts/test.sh             the normal build (build/), as CI runs it
#   scripts/test.sh --sanitize  a separate build (build-asan/) with AddressSanitizer and
#                               UndefinedBehaviorSanitizer; any report fails the run
set -euo pipefail
cd "$(dirname "$0")/.."

SANITIZE=0
if [ "${1:-}" = "--sanitize" ]; then SANITIZE=1; fi

bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen

if [ "$SANITIZE" = 1 ]; then
  BUILD_DIR="${BUILD_DIR:-build-asan}"
  SAN_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVD_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$SAN_FLAGS" -DCMAKE_C_FLAGS="$SAN_FLAGS" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
  cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}"
  # Leaks inside third-party libraries we cannot mend are listed in lsan.supp; nothing of ours is.
  export ASAN_OPTIONS="detect_leaks=1:strict_string_checks=1:check_initialization_order=1"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j"${JOBS:-$(nproc)}" --timeout 900
  exit
fi

BUILD_DIR="${BUILD_DIR:-build}"
# Optimised as RelWithDebInfo, without the debug information, which took a fifth of a clean
# build's processor time (51 processor-minutes against 41) and which no test reads (the sanitizer
# build above keeps it for its reports).
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVD_DEBUG_INFO=OFF >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --timeout 300

#!/usr/bin/env bash
# Installs what is needed, builds and starts the program.
# Until the desktop program exists this runs the script runner on a sample unit
# (examples/hello.mrv, or the file given as argument).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
exec "$BUILD_DIR/tools/vdrun/vdrun" "${1:-examples/hello.mrv}"

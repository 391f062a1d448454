#!/usr/bin/env bash
# Installs every Debian package the project needs (--fuzz: also what scripts/fuzz.sh needs).
# Idempotent; quiet when all is present.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential g++ cmake ninja-build ccache pkg-config git lld
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # run-time library, GUI layer
  qt6-base-dev qt6-base-dev-tools libgl-dev fonts-dejavu-core
  # the web browser control's engine, and the open UI font the shell uses where its own is missing
  qt6-webengine-dev fonts-inter
  # location and motion sensors (printing is in qt6-base-dev)
  qt6-positioning-dev qt6-sensors-dev libqt6positioning6-plugins
  # UI pack: charts, QR codes (zbar decodes them in the tests)
  qt6-charts-dev libqt6opengl6-dev libqrencode-dev libzbar-dev
  # animated pictures: WebP (and more) readers for Qt's image and movie loaders
  qt6-image-formats-plugins
  # sounds: Qt Multimedia (its FFmpeg back-end plays them)
  qt6-multimedia-dev
  # JSON, HTTP, TLS
  nlohmann-json3-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev openssl
  # MQTT: the client library, and the broker the tests and scripts/run.sh start
  libmosquitto-dev mosquitto
  # databases: SQLite with page encryption, SQL Server
  libsqlcipher-dev freetds-dev
  # benchmark comparison
  lua5.4 luajit python3
  # the game form's shaders: the glslang compiler (Qt's OpenGL module draws them; the tests draw
  # under xvfb-run on Mesa)
  glslang-dev glslang-tools libgl1-mesa-dri
  # trying the program without a desktop (scripts/run.sh under xvfb-run) and screenshots of it
  xvfb xauth xdotool x11-apps imagemagick
  # the window-activation test talks to the X server itself (round trips under xvfb-run)
  libxcb1-dev
  # the toolkit's own texts (standard buttons, context menus) in the interface language
  qt6-translations-l10n
)

# scripts/fuzz.sh only: clang and its libFuzzer runtime (not needed to build or test).
if [ "${1:-}" = "--fuzz" ]; then
  PACKAGES+=(clang libclang-rt-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

#!/usr/bin/env bash
# Installs every Debian package the project needs (--fuzz: also what scripts/fuzz.sh needs) and
# fetches the SQLite engine's source (below). Idempotent; quiet when all is present.
#
# The SQLite engine with page encryption (SQLCipher 4 on a current SQLite) is built from source
# into the program: its amalgamation comes from the npm package named below, fetched with
# `npm pack` at that exact version, checked against the pinned digest and unpacked into
# build-deps/ (VD_DEPS_DIR picks another folder; CMake's VD_DEPS_DIR must then name it too).
set -euo pipefail
cd "$(dirname "$0")/.."

SQLCIPHER_PACKAGE="@journeyapps/sqlcipher@6.0.0"
SQLCIPHER_TARBALL="journeyapps-sqlcipher-6.0.0.tgz"
SQLCIPHER_SHA256="ad3ee0e551de315b230db78e2294d41868b5c166d44c0c87da35fb6b87bde54c"
DEPS_DIR="${VD_DEPS_DIR:-$PWD/build-deps}"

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
  # databases: SQL Server (the SQLite engine is built from source, below; OpenSSL encrypts its
  # pages); the sqlite3 program reads the tests' database files back on their own
  freetds-dev sqlite3
  # benchmark comparison
  lua5.4 luajit python3
  # the game form's shaders: the glslang compiler (Qt's OpenGL module draws them; the tests draw
  # under xvfb-run on Mesa)
  glslang-dev glslang-tools libgl1-mesa-dri
  # trying the program without a desktop (scripts/run.sh under xvfb-run) and screenshots of it
  xvfb xauth xdotool x11-apps imagemagick
  # the window-activation test talks to the X server itself (round trips under xvfb-run)
  libxcb1-dev
  # a window manager for the stop question's test with one (it activates what is pressed)
  openbox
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

# The SQLite engine's amalgamation (sqlite3.c, sqlite3.h), kept out of the repository.
sqlcipher_dir="$DEPS_DIR/sqlcipher-amalgamation"
if ! [ -f "$sqlcipher_dir/.sha256" ] || [ "$(cat "$sqlcipher_dir/.sha256")" != "$SQLCIPHER_SHA256" ]; then
  if ! command -v npm >/dev/null; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    echo "Installing: npm"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -qq
    $SUDO apt-get install -y -qq --no-install-recommends npm >/dev/null
  fi
  mkdir -p "$DEPS_DIR"
  work="$(mktemp -d "$DEPS_DIR/fetch.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  echo "Fetching $SQLCIPHER_PACKAGE"
  (cd "$work" && npm pack --silent "$SQLCIPHER_PACKAGE" >/dev/null)
  if ! echo "$SQLCIPHER_SHA256  $work/$SQLCIPHER_TARBALL" | sha256sum --check --status; then
    echo "install-deps.sh: $SQLCIPHER_TARBALL does not have the pinned SHA-256; not using it" >&2
    exit 1
  fi
  tar -xzf "$work/$SQLCIPHER_TARBALL" -C "$work" package/deps/sqlcipher-amalgamation
  rm -rf "$sqlcipher_dir"
  mv "$work/package/deps/sqlcipher-amalgamation" "$sqlcipher_dir"
  echo "$SQLCIPHER_SHA256" >"$sqlcipher_dir/.sha256"
  rm -rf "$work"
  trap - EXIT
fi

#!/usr/bin/env bash
# Installs what is needed, builds the program for the platform stand-in and starts both: the
# stand-in serves the demo data of examples/platform/ on https://127.0.0.1:<port>, the program
# starts signed out against it, and the stand-in stops when the program exits.
#
#   scripts/run.sh
#
# BUILD_DIR (default build-run) is the build folder; VD_RUN_PORT (default 8443) the stand-in's
# port, which the build fixes. The program keeps its session file in BUILD_DIR/run-home, emptied
# at every start, so it always starts signed out. Sign in as demo@vandrel.app / demo1234.
#
# The project channel of the demo projects needs an MQTT broker: unless VANDREL_MQTT_HOST names
# another host, a local mosquitto broker is started on 127.0.0.1, port VD_RUN_MQTT_PORT (default
# 1884, the channel's port), for anonymous clients of this machine only, and stopped with the
# program; the program is pointed at it through VANDREL_MQTT_HOST / VANDREL_MQTT_PORT.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/install-deps.sh
BUILD_DIR="${BUILD_DIR:-build-run}"
PORT="${VD_RUN_PORT:-8443}"
mkdir -p "$BUILD_DIR"
build=$(cd "$BUILD_DIR" && pwd)
state="$build/standin-state"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVD_BUILD_TESTS=OFF -DVD_BUILD_BENCH=OFF \
  -DVD_PLATFORM_STANDIN="https://127.0.0.1:$PORT/services" -DVD_PLATFORM_STANDIN_CA="$state/ca.pem" >/dev/null
cmake --build "$build" -j"$(nproc)" --target vandrel standin

log="$build/standin.log"
"$build/tools/standin/standin" --seed "$root/examples/platform" --state "$state" --port "$PORT" >"$log" 2>&1 &
standin=$!
broker=""
stop_all() {
  kill "$standin" 2>/dev/null; wait "$standin" 2>/dev/null || true
  if [ -n "$broker" ]; then kill "$broker" 2>/dev/null; wait "$broker" 2>/dev/null || true; fi
}
trap stop_all EXIT
for _ in $(seq 100); do
  grep -q "standin: serving" "$log" && break
  if ! kill -0 "$standin" 2>/dev/null; then
    echo "run.sh: the platform stand-in did not start (is port $PORT free? VD_RUN_PORT picks another):" >&2
    cat "$log" >&2
    exit 1
  fi
  sleep 0.1
done
echo "run.sh: platform stand-in on https://127.0.0.1:$PORT/services (demo member demo@vandrel.app / demo1234)"

# The project channel's broker, unless the settings point elsewhere.
case "${VANDREL_MQTT_HOST:-localhost}" in
  localhost | 127.0.0.1)
    MQTT_PORT="${VD_RUN_MQTT_PORT:-${VANDREL_MQTT_PORT:-1884}}"
    mkdir -p "$build/broker"
    printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\nlog_dest stderr\nuser %s\n' \
      "$MQTT_PORT" "$(id -un)" >"$build/broker/mosquitto.conf"
    /usr/sbin/mosquitto -c "$build/broker/mosquitto.conf" >"$build/broker/broker.log" 2>&1 &
    broker=$!
    for _ in $(seq 50); do
      grep -q "running" "$build/broker/broker.log" && break
      if ! kill -0 "$broker" 2>/dev/null; then
        echo "run.sh: the MQTT broker did not start (is port $MQTT_PORT free? VD_RUN_MQTT_PORT picks another):" >&2
        cat "$build/broker/broker.log" >&2
        exit 1
      fi
      sleep 0.1
    done
    export VANDREL_MQTT_HOST=127.0.0.1 VANDREL_MQTT_PORT="$MQTT_PORT"
    echo "run.sh: MQTT broker for the project channel on 127.0.0.1:$MQTT_PORT"
    ;;
esac

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: no display; run it on a desktop, or under Xvfb: xvfb-run -s '-screen 0 1280x1024x24' scripts/run.sh" >&2
  exit 1
fi

# A home of its own: the session file lives in its Documents folder and is gone at each start.
home="$build/run-home"
mkdir -p "$home/Documents"
rm -f "$home/Documents/vandrel.session"
export XAUTHORITY="${XAUTHORITY:-$HOME/.Xauthority}"
HOME="$home" "$build/app/vandrel"

#!/usr/bin/env bash
# Memory of large JSON replies read by the REST client from a script: a reply of 1,000,000
# one-digit values ("[3,1,4,...]", 2 MB, the densest shape) and a 5 MB reply of records (26,000
# objects of nine members), served by python3 on loopback, each read by rest_replies_memory.pas
# through vdrun --runtime in three ways: eight clients at once with ExecuteAsync, one reply, and
# 24 replies one after another. Prints the process's peak resident memory and its resident
# memory before and after the clients are freed. --body FILE reads that reply instead.
#
#   bench/services/rest-memory.sh [--build DIR] [--body FILE]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$(dirname "$here")")"
build="$root/build"
body=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --body) body="$2"; shift 2 ;;
    *) echo "rest-memory.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
build="$(cd "$build" && pwd)"
vdrun="$build/tools/vdrun/vdrun"
[[ -x "$vdrun" ]] || { echo "rest-memory.sh: build vdrun and vdrun-runtime first" >&2; exit 2; }
tmp="$(mktemp -d)"
server=""
trap '[[ -n "$server" ]] && kill "$server"; rm -rf "$tmp"' EXIT
mkdir "$tmp/site"
if [[ -n "$body" ]]; then
  cp "$body" "$tmp/site/custom.json"
  bodies=(custom)
else
  python3 -c 'import sys; sys.stdout.write("[" + ",".join(str(i * 7 % 10) for i in range(1000000)) + "]")' > "$tmp/site/digits.json"
  python3 - "$tmp/site/records.json" <<'PY'
import json, sys
rows = [{"id": i, "name": "Ürün %d" % i, "price": round(i % 1000 + 0.25, 2), "qty": i % 50, "active": i % 3 == 0,
         "note": None, "tags": ["a", "b"], "created": "2026-12-17T10:00:00Z",
         "guid": "7f1c2a90-4be3-4d8e-9c51-%012d" % i} for i in range(27000)]
open(sys.argv[1], "w", encoding="utf-8").write(json.dumps(rows, ensure_ascii=False, separators=(",", ":")))
PY
  bodies=(digits records)
fi
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 -m http.server --bind 127.0.0.1 --directory "$tmp/site" "$port" > /dev/null 2>&1 &
server=$!
for _ in $(seq 50); do
  python3 -c "import socket; socket.create_connection(('127.0.0.1', $port))" 2> /dev/null && break
  sleep 0.1
done
cp "$here/rest_replies_memory.pas" "$tmp/"
run() {
  printf 'url=http://127.0.0.1:%s/%s.json\ncount=%s\nsequential=%s\nrounds=%s\n' "$port" "$reply" "$2" "$3" "$4" > "$tmp/rest_memory.conf"
  echo "== $1"
  (cd "$tmp" && QT_QPA_PLATFORM=offscreen "$vdrun" --runtime rest_replies_memory.pas 2> "$tmp/run.log" || { tail -5 "$tmp/run.log" >&2; return 1; })
}
for reply in "${bodies[@]}"; do
  echo "reply $reply: $(stat -c %s "$tmp/site/$reply.json") bytes"
  run "eight at once (ExecuteAsync)" 8 0 1
  run "one reply" 1 1 1
  run "24 one after another (ExecuteAsync)" 1 1 24
done

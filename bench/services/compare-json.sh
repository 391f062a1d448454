#!/usr/bin/env bash
# The JSON rows side by side: a 10 MB array of 50,000 objects read into TVdJsonQuery against
# Debian's python3 doing json.loads and building a list of dicts of the rows, DataSetToJSONString
# against json.dumps of that list, and the legacy library's parse and print against
# nlohmann-json's parse and dump. Medians of CPU time (each runner's own process timer).
#
#   bench/services/compare-json.sh [--build DIR] [--runs N] [--cpu N]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$(dirname "$here")")"
build="$root/build-rel"
runs=5
cpu=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --cpu) cpu="$2"; shift 2 ;;
    *) echo "compare-json.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
bench="$build/bench/services/bench_json"
[[ -x "$bench" ]] || { echo "compare-json.sh: build bench_json first (cmake --build $build --target bench_json)" >&2; exit 2; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
doc="$tmp/rows.json"
"$bench" write "$doc"
# One process per group of rows, all on one CPU (the one idle longest since boot unless --cpu).
cpu="${cpu:-$(awk '/^cpu[0-9]/ { print $5, substr($1, 4) }' /proc/stat | sort -n | tail -1 | cut -d' ' -f2)}"
run() { taskset -c "$cpu" "$@"; }
for group in query legacy nlohmann; do run "$bench" run "$doc" "$runs" "$group"; done > "$tmp/ours"
run /usr/bin/python3 - "$doc" "$runs" > "$tmp/python" <<'PY'
import json, sys, time
text = open(sys.argv[1], encoding="utf-8").read()
runs = int(sys.argv[2])
def median(work):
    times = []
    for _ in range(runs):
        start = time.process_time()
        result = work()
        times.append((time.process_time() - start) * 1000)
        del result
    times.sort()
    return times[len(times) // 2]
load = median(lambda: [dict(row) for row in json.loads(text)])
rows = [dict(row) for row in json.loads(text)]
assert len(rows) == 50000
dump = median(lambda: json.dumps(rows, separators=(",", ":")))
print(f"load {load:.1f}\ndump {dump:.1f}")
PY
get() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }
ql=$(get jsonquery_load "$tmp/ours"); qd=$(get jsonquery_dump "$tmp/ours")
lp=$(get legacy_parse_print "$tmp/ours"); nl=$(get nlohmann_parse_dump "$tmp/ours")
pl=$(get load "$tmp/python"); pd=$(get dump "$tmp/python")
printf '| row | ours (ms) | other (ms) | ratio |\n| --- | --- | --- | --- |\n'
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf '| 10 MB into TVdJsonQuery / python3 json.loads + list of dicts | %s | %s | %s |\n' "$ql" "$pl" "$(ratio "$ql" "$pl")"
printf '| DataSetToJSONString / json.dumps | %s | %s | %s |\n' "$qd" "$pd" "$(ratio "$qd" "$pd")"
printf '| legacy parse + print / nlohmann parse + dump | %s | %s | %s |\n' "$lp" "$nl" "$(ratio "$lp" "$nl")"

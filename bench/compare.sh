#!/usr/bin/env bash
# Runs the engine benchmarks and the same programs in Lua 5.4 and Python 3, and prints one
# table of median CPU times (ms) and the engine's ratio to each.
#
#   bench/compare.sh [--runs N] [--build DIR] [--only NAME] [--cpu N]
#
# --runs     runs per program, the median is shown (default 5; --runs 1 is a quick look)
# --build    the build folder holding bench/engine/bench_engine (default build-rel: configure it
#            with -DCMAKE_BUILD_TYPE=Release)
# --only     one program (fib, loop, concat, array, call, prop, compile, registry or spine)
# --cpu      runs everything on that CPU (taskset): on a shared machine the CPUs differ in speed
#            from moment to moment, and the ratios are only fair when all three run on one
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
runs=5
build="$root/build-rel"
only=""
cpu=""
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --cpu) cpu="$2"; shift 2 ;;
    -h|--help) sed -n 2,13p "$0"; exit 0 ;;
    *) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

engine="$build/bench/engine/bench_engine"
[[ -x "$engine" ]] || { echo "compare.sh: $engine not found; build it first:" >&2
  echo "  cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel --target bench_engine" >&2
  exit 2; }
lua="$(command -v lua5.4 || true)"
python=/usr/bin/python3
[[ -x "$python" ]] || python="$(command -v python3 || true)"
scripts="$here/scripts"

pin=()
if [[ -n "$cpu" ]]; then
  command -v taskset >/dev/null || { echo "compare.sh: --cpu needs taskset (util-linux)" >&2; exit 2; }
  pin=(taskset -c "$cpu")
fi

# median_ms CMD...: runs CMD $runs times and answers the median of its "time: <ms>" lines.
median_ms() {
  local times=() t
  for ((r = 0; r < runs; r++)); do
    if ! t="$("${pin[@]}" "$@" 2>&1 >/dev/null | sed -n 's/^time: //p')" || [[ -z "$t" ]]; then
      echo "-"; return
    fi
    times+=("$t")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { printf "%.1f", (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}

ratio() { [[ "$1" == "-" || "$2" == "-" ]] && echo "-" || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

printf '%-10s %-4s %12s %10s %10s %8s %8s\n' benchmark dia "engine ms" "Lua ms" "Python ms" "/Lua" "/Python"
for prog in fib loop concat array call prop; do
  [[ -n "$only" && "$only" != "$prog" ]] && continue
  luams="-"; pyms="-"
  [[ -n "$lua" ]] && luams="$(cd "$scripts" && median_ms "$lua" run.lua "$prog.lua")"
  [[ -n "$python" ]] && pyms="$(cd "$scripts" && median_ms "$python" run.py "$prog.py")"
  for dia in mrv pas bas; do
    ms="$(median_ms "$engine" run "$scripts/$prog.$dia")"
    printf '%-10s %-4s %12s %10s %10s %8s %8s\n' "$prog" "$dia" "$ms" "$luams" "$pyms" "$(ratio "$ms" "$luams")" "$(ratio "$ms" "$pyms")"
  done
done
if [[ -z "$only" || "$only" == compile ]]; then
  for dia in mrv pas bas; do
    ms="$(median_ms "$engine" compile "$dia" 10000)"
    rate="$(awk -v m="$ms" 'BEGIN { if (m > 0) printf "%.0f lines/s", 10000 / (m / 1000); else print "-" }')"
    printf '%-10s %-4s %12s   (%s, 10,000 lines)\n' compile "$dia" "$ms" "$rate"
  done
fi

# The registry rows: engine only (Lua and Python have nothing like them). "register" registers
# 500 classes x 100 members (chains of ten, each class inheriting its ancestor's members) into a
# fresh scripter; "is" runs 1e6 class tests with 2,000 further classes registered; rtticall and
# rttiprop are call and prop against a class defined from run-time type information (compare
# with call and prop above); latecall is call through an untyped variable.
if [[ -z "$only" || "$only" == registry ]]; then
  ms="$(median_ms "$engine" register 500 100)"
  bytes="$("$engine" register 500 100 2>/dev/null | sed -n 's/^bytes: //p')"
  printf '%-10s %-4s %12s   (%s MB held, 500 classes x 100 members)\n' register - "$ms" \
    "$(awk -v b="${bytes:-0}" 'BEGIN { printf "%.1f", b / 1048576 }')"
  printf '%-10s %-4s %12s   (2,000 classes)\n' is mrv "$(median_ms "$engine" run "$scripts/is.mrv" 2000)"
  printf '%-10s %-4s %12s   (10 classes)\n' is mrv "$(median_ms "$engine" run "$scripts/is.mrv" 10)"
  for prog in call rtticall prop rttiprop latecall; do
    printf '%-10s %-4s %12s\n' "$prog" mrv "$(median_ms "$engine" run "$scripts/$prog.mrv")"
  done
fi

# The spine row: a fresh project scripter with the whole script API registered (every family
# the program fills), ready to compile, as the runtime's Prepare makes it; target <= 30 ms and
# <= 20 MB per scripter. "prime" is the validator's table of known members built from it.
runtime="$build/bench/runtime/bench_runtime"
# spine_row LABEL ARGS...: the median time, the heap held and the median priming time.
spine_row() {
  local label="$1"; shift
  local ms prime bytes
  ms="$(median_ms "$runtime" spine "$@")"
  prime="$(for ((r = 0; r < runs; r++)); do "${pin[@]}" "$runtime" spine "$@" 2>&1 >/dev/null | sed -n 's/^prime: //p'; done |
    sort -g | awk '{ a[NR] = $1 } END { if (NR) printf "%.1f", a[int((NR + 1) / 2)]; else print "-" }')"
  bytes="$("$runtime" spine "$@" 2>/dev/null | sed -n 's/^bytes: //p')"
  printf '%-10s %-4s %12s   (%s MB held per scripter; prime %s ms%s)\n' spine - "$ms" \
    "$(awk -v b="${bytes:-0}" 'BEGIN { printf "%.1f", b / 1048576 }')" "$prime" "$label"
}
if [[ ( -z "$only" || "$only" == spine ) && -x "$runtime" ]]; then
  spine_row ""
  spine_row "; with a 500 x 100 stand-in family" 11 500 100
fi

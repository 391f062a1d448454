#!/usr/bin/env bash
# Runs the engine's benchmark programs beside the same programs in Lua 5.4, LuaJIT's interpreter
# (luajit -joff) and Python 3 and prints one table: the CPU time of the run part alone and of the
# whole process, the engine's ratios to each, and each process's peak memory; then the start-up,
# cold-compile, warm-compile, registry and spine rows.
#
#   bench/compare.sh [--runs N] [--build DIR] [--only NAME] [--cpu N] [--check-only] [--expected FILE]
#
# --runs        runs per row, medians shown (default 5; the start-up rows take at least 20)
# --build       the build folder holding bench/engine/bench_engine, bench/rusage/bench_rusage and
#               tools/vdrun/vdrun (default build-rel: configure it with -DCMAKE_BUILD_TYPE=Release)
# --only        one group: fib, calls, walk, loop, concat, chain, chainpar, array, call, prop, startup, coldcompile,
#               coldproject, compile (warm), registry, spine or factory
# --cpu         the CPU every measured process runs on (taskset); default: the least busy CPU of
#               the last second. The CPUs of a shared machine differ in speed from moment to
#               moment, and ratios are only fair when all runners use the same one.
#               (walk: the calls recursion with a host call on a branch never taken;
#               chain: 10,000 rounds of "s = s + a + b + ...", chainpar the same with the tail in
#               parentheses, the engine alone; --only chain runs both)
# --check-only  runs every row once and checks its output, without timings
# --expected    the table of expected outputs (default bench/scripts/expected.txt)
#
# Fair by construction: the runners of a row take turns run by run (engine, Lua, LuaJIT, Python, engine,
# ...), each round starting with the next runner, so a change in the CPU's speed touches them
# alike. Every run's output is checked against the program's expected value; a wrong output or a
# failed run stops the comparison with status 1, naming the program, the runner and both values.
# "run part" is each runner's own CPU timer around the program's work, compile excluded (the
# engine's bench_engine, os.clock() in Lua and LuaJIT, time.process_time() in Python); "process" is the
# child's user + system CPU time and max RSS as the kernel counted them (wait4).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
runs=5
build="$root/build-rel"
only=""
cpu=""
check_only=0
scripts="$here/scripts"
expected_file="$scripts/expected.txt"
while [[ $# -gt 0 ]]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --build) build="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --cpu) cpu="$2"; shift 2 ;;
    --check-only) check_only=1; shift ;;
    --expected) expected_file="$2"; shift 2 ;;
    -h|--help) sed -n 2,29p "$0"; exit 0 ;;
    *) echo "compare.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "compare.sh: --runs takes a positive number" >&2; exit 2; }
case "$only" in
  ""|fib|calls|walk|loop|concat|chain|chainpar|array|call|prop|startup|coldcompile|coldproject|compile|registry|spine|factory) ;;
  *) echo "compare.sh: --only $only: no such group" >&2; exit 2 ;;
esac
build="$(cd "$build" 2>/dev/null && pwd)" || { echo "compare.sh: no build folder $build" >&2; exit 2; }

engine="$build/bench/engine/bench_engine"
rusage="$build/bench/rusage/bench_rusage"
vdrun="$build/tools/vdrun/vdrun"
runtime="$build/bench/runtime/bench_runtime"
qtfloor="$build/bench/qtfloor/bench_qtfloor"
for tool in "$engine" "$rusage"; do
  [[ -x "$tool" ]] || { echo "compare.sh: $tool not found; build it first:" >&2
    echo "  cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel --target bench_engine bench_rusage vdrun bench_runtime bench_qtfloor" >&2
    exit 2; }
done
[[ -r "$expected_file" ]] || { echo "compare.sh: cannot read $expected_file" >&2; exit 2; }
lua="$(command -v lua5.4 || true)"
# LuaJIT's interpreter alone: -joff turns its compiler off.
luajit="$(command -v luajit || true)"
# Debian's own Python, not whichever python3 comes first on the PATH (a version manager's shim
# may pick another build).
python=/usr/bin/python3
[[ -x "$python" ]] || python="$(command -v python3 || true)"

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

want() { [[ -z "$only" || "$only" == "$1" ]]; }
fail() { echo "compare.sh: $*" >&2; exit 1; }

# expected NAME: what program NAME prints (fails when the table has no line for it).
expected() {
  awk -v p="$1" '$1 == p { found = 1; sub(/^[^ \t]+[ \t]*/, ""); print; exit } END { exit !found }' "$expected_file" ||
    fail "$expected_file has no expected output for $1"
}

# The CPU: the one asked for, else the one of the allowed CPUs that was idle longest in the last
# second (a quick look; --cpu keeps one CPU across several invocations).
cpu_note=""
pin=()
if command -v taskset >/dev/null; then
  if [[ -z "$cpu" && $check_only -eq 0 ]]; then
    allowed="$(taskset -pc $$ | sed 's/.*: //')"
    idle_of() { awk '/^cpu[0-9]/ { print substr($1, 4), $5 + $6 }' /proc/stat; }
    before="$(idle_of)"; sleep 1; after="$(idle_of)"
    cpu="$(awk -v allowed="$allowed" -v before="$before" -v after="$after" 'BEGIN {
        n = split(allowed, parts, ",")
        for (i = 1; i <= n; i++) {
          if (split(parts[i], r, "-") == 2) { for (c = r[1]; c <= r[2]; c++) ok[c] = 1 } else ok[parts[i]] = 1
        }
        split(before, b, "\n"); for (i in b) { split(b[i], f, " "); idle[f[1]] = -f[2] }
        split(after, a, "\n"); for (i in a) { split(a[i], f, " "); idle[f[1]] += f[2] }
        best = -1; for (c in idle) if ((c in ok) && (best < 0 || idle[c] > idle[best] || (idle[c] == idle[best] && c + 0 > best + 0))) best = c
        print best }')"
    cpu_note=", the least busy of $allowed in the last second"
  fi
  [[ -n "$cpu" ]] && pin=(taskset -c "$cpu")
elif [[ -n "$cpu" ]]; then
  echo "compare.sh: --cpu needs taskset (util-linux)" >&2; exit 2
fi

# Samples: F["ROW|RUNNER|FIELD"] holds the values of one field, one a run, space-separated.
# Fields: run (the runner's own timer), cpu (user + system), rss, and every "name: value" line the
# run printed (lines/s, bytes, minflt, ...).
declare -A F

# sample ROW RUNNER EXPECTED CMD...: runs CMD once, on the chosen CPU, under bench_rusage, checks
# that it succeeds and prints EXPECTED ("*": any output), and adds its figures to ROW|RUNNER.
sample() {
  local row="$1" runner="$2" want_out="$3"; shift 3
  local rc=0
  "${pin[@]}" "$rusage" "$@" >"$tmp/out" 2>"$tmp/err" </dev/null || rc=$?
  if ((rc != 0)); then
    echo "compare.sh: $row, $runner: exited with status $rc: $*" >&2
    grep -v '^rusage: ' "$tmp/err" | tail -n 5 >&2 || true
    exit 1
  fi
  if [[ "$want_out" != "*" ]]; then
    local got
    got="$(cat "$tmp/out")"
    [[ "$got" == "$want_out" ]] || fail "$row, $runner: expected '$want_out', got '${got:0:200}'"
  fi
  local name value user sys rss
  read -r user sys rss < <(sed -n 's/^rusage: //p' "$tmp/err") || fail "$row, $runner: bench_rusage printed no figures"
  F["$row|$runner|cpu"]+="$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }') "
  F["$row|$runner|rss"]+="$rss "
  while read -r name value; do
    [[ "$name" == time: ]] && name=run:
    F["$row|$runner|${name%:}"]+="$value "
  done < <(cat "$tmp/out" "$tmp/err" | grep -E '^[a-z/]+: [-0-9.]+$' | grep -v '^rusage: ' || true)
}

# turns ROW EXPECTED ROUNDS RUNNER=COMMAND...: the runners take turns for ROUNDS rounds, each
# round starting with the next one. COMMAND is a command line quoted with printf %q.
turns() {
  local row="$1" want_out="$2" rounds="$3"; shift 3
  local -a specs=("$@")
  local n=${#specs[@]} r i spec
  for ((r = 0; r < rounds; r++)); do
    for ((i = 0; i < n; i++)); do
      spec="${specs[(r + i) % n]}"
      eval "sample \"\$row\" \"\${spec%%=*}\" \"\$want_out\" ${spec#*=}"
    done
  done
}
q() { printf '%q ' "$@"; }

# med ROW RUNNER FIELD [FORMAT]: the median of one field's samples, "-" without samples.
med() {
  local v="${F["$1|$2|$3"]:-}"
  [[ -z "$v" ]] && { echo "-"; return; }
  tr ' ' '\n' <<<"$v" | grep . | sort -g |
    awk -v f="${4:-%.1f}" '{ a[NR] = $1 } END { printf f, (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'
}
ratio() { [[ "$1" == "-" || "$2" == "-" ]] && echo "-" || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
rounds=$runs
((check_only)) && rounds=1

# The machine and the runners.
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
if ((!check_only)); then
  rev="$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)"
  [[ -n "$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null)" ]] && rev+=" with uncommitted changes"
  build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null || true)"
  echo "compare.sh, $(date -u '+%Y-%m-%d %H:%M UTC'), tree at $rev"
  echo "engine:  $engine (${build_type:-unknown} build)"
  if [[ -n "$lua" ]]; then echo "Lua:     $lua: $("$lua" -v 2>&1 | head -n 1)"; else echo "Lua:     none (lua5.4 not found): Lua columns empty"; fi
  if [[ -n "$luajit" ]]; then echo "LuaJIT:  $luajit -joff (interpreter only): $("$luajit" -v 2>&1 | head -n 1)"
  else echo "LuaJIT:  none (luajit not found): LuaJIT columns empty"; fi
  if [[ -n "$python" ]]; then
    real="$(readlink -f "$python")"
    pkg="$(dpkg-query -S "$real" 2>/dev/null | cut -d: -f1 | head -n 1 || true)"
    [[ -n "$pkg" ]] && pkg=", Debian package $pkg $(dpkg-query -W -f='${Version}' "$pkg" 2>/dev/null)"
    echo "Python:  $python -> $real: $("$python" --version 2>&1)$pkg"
    onpath="$(command -v python3 || true)"
    [[ -n "$onpath" && "$(readlink -f "$onpath")" != "$real" ]] && echo "         (python3 on the PATH, $onpath, is not used)"
  else
    echo "Python:  none (python3 not found): Python columns empty"
  fi
  if [[ -n "$cpu" ]]; then
    model="$(awk -F': ' -v c="$cpu" '$1 ~ /^processor/ { p = $2 } $1 ~ /^model name/ && p == c { print $2; exit }' /proc/cpuinfo)"
    echo "CPU:     $cpu$cpu_note${model:+ ($model)}; load average at start $(loadavg)"
  else
    echo "CPU:     not pinned (no taskset); load average at start $(loadavg)"
  fi
  echo "runs:    $runs per row, the runners taking turns; medians; CPU ms = user + system"
  echo
fi

# The programs, each in the three dialects beside Lua, LuaJIT's interpreter and Python (a
# program without a .lua or .py file runs without those peers).
programs=()
for prog in fib calls walk loop concat chain chainpar array call prop; do
  { want "$prog" || [[ "$prog" == chainpar && "$only" == chain ]]; } && programs+=("$prog")
done
if ((${#programs[@]})); then
  line='%-8s %-3s | %8s %8s %8s %8s %5s %5s %5s | %8s %8s %8s %8s %5s %5s %5s | %8s %7s %7s %7s\n'
  if ((!check_only)); then
    printf '%-12s | %-56s | %-56s | %s\n' "" "run part (CPU ms)" "whole process (CPU ms)" "max RSS (KB)"
    printf "$line" program dia engine Lua LuaJIT Python /Lua /LJ /Py engine Lua LuaJIT Python /Lua /LJ /Py \
      engine Lua LuaJIT Python
  fi
  for prog in "${programs[@]}"; do
    out="$(expected "$prog")"
    peers=()
    if [[ -r "$scripts/$prog.lua" ]]; then
      [[ -n "$lua" ]] && peers+=("Lua=$(q "$lua" "$scripts/run.lua" "$scripts/$prog.lua")")
      [[ -n "$luajit" ]] && peers+=("LuaJIT=$(q "$luajit" -joff "$scripts/run.lua" "$scripts/$prog.lua")")
    fi
    [[ -n "$python" && -r "$scripts/$prog.py" ]] && peers+=("Python=$(q "$python" "$scripts/run.py" "$scripts/$prog.py")")
    for dia in mrv pas bas; do
      row="$prog $dia"
      turns "$row" "$out" "$rounds" "engine=$(q "$engine" run "$scripts/$prog.$dia")" "${peers[@]}"
      if ((check_only)); then
        names=(engine); for spec in "${peers[@]}"; do names+=("${spec%%=*}"); done
        echo "ok  $row: $(IFS=,; echo "${names[*]}" | sed 's/,/, /g') print $out"
        continue
      fi
      er="$(med "$row" engine run)" lr="$(med "$row" Lua run)" jr="$(med "$row" LuaJIT run)" pr="$(med "$row" Python run)"
      ec="$(med "$row" engine cpu)" lc="$(med "$row" Lua cpu)" jc="$(med "$row" LuaJIT cpu)" pc="$(med "$row" Python cpu)"
      printf "$line" "$prog" "$dia" "$er" "$lr" "$jr" "$pr" "$(ratio "$er" "$lr")" "$(ratio "$er" "$jr")" "$(ratio "$er" "$pr")" \
        "$ec" "$lc" "$jc" "$pc" "$(ratio "$ec" "$lc")" "$(ratio "$ec" "$jc")" "$(ratio "$ec" "$pc")" \
        "$(med "$row" engine rss %.0f)" "$(med "$row" Lua rss %.0f)" "$(med "$row" LuaJIT rss %.0f)" "$(med "$row" Python rss %.0f)"
    done
  done
  ((check_only)) || echo
fi

# Start-up: the console runner on an empty program of each dialect against the peers' empty
# runs, and against a program that only links Qt Core (what the loader costs before any work
# of ours); whole process only.
if want startup; then
  if [[ ! -x "$vdrun" ]]; then
    echo "startup: skipped ($vdrun not built)"
  else
    specs=()
    for dia in mrv pas bas; do specs+=("vdrun empty.$dia=$(q "$vdrun" "$scripts/empty.$dia")"); done
    # The floor: a program that links only Qt Core, as vdrun does.
    [[ -x "$qtfloor" ]] && specs+=("Qt Core alone=$(q "$qtfloor")")
    [[ -n "$lua" ]] && specs+=("lua5.4 -e ''=$(q "$lua" -e '')")
    [[ -n "$luajit" ]] && specs+=("luajit -joff -e ''=$(q "$luajit" -joff -e '')")
    [[ -n "$python" ]] && specs+=("python3 -c ''=$(q "$python" -c '')" "python3 -S -c ''=$(q "$python" -S -c '')")
    start_rounds=$((rounds < 20 && !check_only ? 20 : rounds))
    out="$(expected empty)"
    turns startup "$out" "$start_rounds" "${specs[@]}"
    if ((check_only)); then
      echo "ok  startup: every runner ran the empty program and printed nothing"
    else
      echo "start-up: an empty program, whole process (median of $start_rounds fresh processes)"
      printf '%-20s %8s %8s %10s\n' runner "CPU ms" /Lua "RSS KB"
      lua_cpu="$(med startup "lua5.4 -e ''" cpu)"
      for spec in "${specs[@]}"; do
        name="${spec%%=*}"
        c="$(med startup "$name" cpu)"
        printf '%-20s %8s %8s %10s\n' "$name" "$c" "$(ratio "$c" "$lua_cpu")" "$(med startup "$name" rss %.0f)"
      done
      echo
    fi
  fi
fi

# has_mode MODE: whether this bench_engine knows MODE (its usage text lists its modes).
has_mode() {
  local usage
  usage="$("$engine" 2>&1 || true)"
  grep -q "bench_engine $1 " <<<"$usage"
}

# Cold compile: one compile in a fresh process, as opening a project does; the dialects and a
# Mirovan unit of 3 MB take turns. coldproject compiles a project of 50, 200 and 1,000 units of
# about 400 lines each in one fresh scripter, as the host does: lines/s should not fall as the
# project grows.
cold_line='%-20s %7s %9s %10s %10s %8s %9s %8s %10s %9s %9s\n'
cold_head() {
  echo "cold compile: one compile in a fresh process (median of $rounds processes); peak and held: KB of"
  echo "resident memory the compile added at its peak and still holds once done"
  printf "$cold_line" row lines bytes "compile ms" lines/s bytes/s minflt "proc ms" "RSS KB" "peak KB" "held KB"
}
cold_row() { # cold_row LABEL ROW RUNNER
  printf "$cold_line" "$1" "$(med "$2" "$3" lines %.0f)" "$(med "$2" "$3" bytes %.0f)" "$(med "$2" "$3" run)" \
    "$(med "$2" "$3" lines/s %.0f)" "$(med "$2" "$3" bytes/s %.0f)" "$(med "$2" "$3" minflt %.0f)" \
    "$(med "$2" "$3" cpu)" "$(med "$2" "$3" rss %.0f)" "$(med "$2" "$3" peak %.0f)" "$(med "$2" "$3" held %.0f)"
}
cold_shown=0
if want coldcompile; then
  if ! has_mode coldcompile; then
    echo "coldcompile: skipped (bench_engine has no coldcompile mode)"
  else
    specs=()
    for dia in mrv pas bas; do specs+=("$dia=$(q "$engine" coldcompile "$dia" 10000)"); done
    # One large unit: a Mirovan unit of 3 MB (15,000 routines), and one of 3 MB that is all one
    # main block.
    specs+=("3MB=$(q "$engine" coldcompile mrv 120000)")
    specs+=("3MBmain=$(q "$engine" coldcompile mrv 84000 main)")
    # The same kind of unit (10,000 routines, 2.9 MB) through the runtime, as a project's open
    # compiles it, then closed with the memory given back ("after": KB still held then).
    runtime_cold=0
    if [[ -x "$runtime" ]] && grep -q "coldcompile" <<<"$("$runtime" 2>&1 || true)"; then
      specs+=("runtime=$(q "$runtime" coldcompile 10000)")
      runtime_cold=1
    fi
    turns coldcompile "*" "$rounds" "${specs[@]}"
    for dia in mrv pas bas 3MB 3MBmain; do
      [[ "$(med coldcompile "$dia" lines)" != "-" ]] || fail "coldcompile $dia printed no 'lines:'"
    done
    ((runtime_cold)) && { [[ "$(med coldcompile runtime peak)" != "-" ]] || fail "coldcompile runtime printed no 'peak:'"; }
    if ((check_only)); then
      echo "ok  coldcompile: the three dialects and the 3 MB units compiled"
    else
      cold_head; cold_shown=1
      for dia in mrv pas bas; do cold_row "coldcompile $dia" coldcompile "$dia"; done
      cold_row "coldcompile 3MB mrv" coldcompile 3MB
      cold_row "coldcompile 3MB main" coldcompile 3MBmain
      if ((runtime_cold)); then
        cold_row "coldcompile runtime" coldcompile runtime
        echo "  (runtime: $(med coldcompile runtime after %.0f) KB still held once the project closed and gave its memory back)"
      fi
    fi
  fi
fi
if want coldproject; then
  if ! has_mode coldproject; then
    echo "coldproject: skipped (bench_engine has no coldproject mode)"
  else
    project_sizes=(50 200 1000)
    specs=()
    for units in "${project_sizes[@]}"; do specs+=("$units=$(q "$engine" coldproject "$units")"); done
    turns coldproject "*" "$rounds" "${specs[@]}"
    for units in "${project_sizes[@]}"; do
      got="$(med coldproject "$units" units %.0f)"
      [[ "$got" == "$units" ]] || fail "coldproject: expected $units units, got $got"
    done
    if ((check_only)); then
      echo "ok  coldproject: 50, 200 and 1,000 units compiled"
    else
      ((cold_shown)) || cold_head
      cold_shown=1
      for units in "${project_sizes[@]}"; do cold_row "coldproject $units" coldproject "$units"; done
    fi
  fi
fi
((cold_shown)) && echo

# Warm compile: the median of five compiles in one process, the source set outside the timer.
if want compile; then
  specs=()
  for dia in mrv pas bas; do specs+=("$dia=$(q "$engine" compile "$dia" 10000)"); done
  turns compile "*" "$rounds" "${specs[@]}"
  for dia in mrv pas bas; do
    if ((check_only)); then continue; fi
    ms="$(med compile "$dia" run)"
    rate="$(awk -v m="$ms" 'BEGIN { if (m > 0) printf "%.0f lines/s", 10000 / (m / 1000); else print "-" }')"
    printf '%-10s %-4s %12s   (%s, 10,000 lines; warm: median of 5 compiles in one process)\n' compile "$dia" "$ms" "$rate"
  done
  if ((check_only)); then echo "ok  compile: the three dialects compiled"; else echo; fi
fi

# The registry rows: engine only (Lua and Python have nothing like them). "register" registers
# 500 classes x 100 members (chains of ten, each class inheriting its ancestor's members) into a
# fresh scripter; "is" runs 1e6 class tests with 2,000 further classes registered; rtticall is
# call against a class defined from run-time type information (compare with call above);
# handprop is prop against a property whose getter and setter the host registered by hand (prop
# itself reads and writes a published property, as components have them); latecall is call
# through an untyped variable.
if want registry; then
  turns register "*" "$rounds" "engine=$(q "$engine" register 500 100)"
  out="$(expected is)"
  turns "is 2000" "$out" "$rounds" "engine=$(q "$engine" run "$scripts/is.mrv" 2000)"
  turns "is 10" "$out" "$rounds" "engine=$(q "$engine" run "$scripts/is.mrv" 10)"
  for prog in call rtticall prop handprop latecall; do
    out="$(expected "$prog")"
    turns "$prog mrv" "$out" "$rounds" "engine=$(q "$engine" run "$scripts/$prog.mrv")"
  done
  if ((check_only)); then
    echo "ok  registry: register, is, call, rtticall, prop, handprop and latecall"
  else
    printf '%-10s %-4s %12s   (%s MB held, 500 classes x 100 members)\n' register - "$(med register engine run)" \
      "$(awk -v b="$(med register engine bytes %.0f)" 'BEGIN { printf "%.1f", b / 1048576 }')"
    printf '%-10s %-4s %12s   (2,000 classes)\n' is mrv "$(med "is 2000" engine run)"
    printf '%-10s %-4s %12s   (10 classes)\n' is mrv "$(med "is 10" engine run)"
    for prog in call rtticall prop handprop latecall; do
      printf '%-10s %-4s %12s\n' "$prog" mrv "$(med "$prog mrv" engine run)"
    done
    echo
  fi
fi

# The spine row: a fresh project scripter with the whole script API registered (every family
# the program fills), ready to compile, as the runtime's Prepare makes it; target <= 30 ms and
# <= 20 MB per scripter. "prime" is the validator's table of known members built from it.
# spine_row ROW LABEL ARGS...: the median time, the heap held and the median priming time.
spine_row() {
  local row="$1" label="$2"; shift 2
  turns "$row" "*" "$rounds" "engine=$(q "$runtime" spine "$@")"
  ((check_only)) && return
  printf '%-10s %-4s %12s   (%s MB held per scripter; prime %s ms%s)\n' spine - "$(med "$row" engine run)" \
    "$(awk -v b="$(med "$row" engine bytes %.0f)" 'BEGIN { printf "%.1f", b / 1048576 }')" "$(med "$row" engine prime)" "$label"
}
if want spine && [[ -x "$runtime" ]]; then
  spine_row spine ""
  spine_row "spine 500" "; with a 500 x 100 stand-in family" 11 500 100
  if ((check_only)); then echo "ok  spine"; else echo; fi
fi

# The factory row: 1,000 native factory calls on one form (buttons, edits, labels, panels, each
# named), the script's run alone; target < 100 ms.
if want factory && [[ -x "$runtime" ]]; then
  turns factory "*" "$rounds" "engine=$(q "$runtime" factory 3 1000)"
  if ((check_only)); then echo "ok  factory"; else
    printf '%-10s %-4s %12s   (1,000 AddNew* calls on one form)\n\n' factory - "$(med factory engine run)"; fi
fi

if ((check_only)); then
  echo "compare.sh: every output as expected"
else
  echo "load average at end $(loadavg)"
fi

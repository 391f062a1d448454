#!/usr/bin/env bash
# Builds the libFuzzer programs (clang, AddressSanitizer + UndefinedBehaviorSanitizer, in
# build-fuzz/) and runs every harness for a share of SECONDS (default 600), PARALLEL at a time
# (default 2). Seeds: the script fixtures of tests/scripts, their compiled images, and
# fuzz/seeds. Prints executions and coverage per harness; fails when a harness found a crash.
# Each crash input is left in build-fuzz/artifacts/<target>/: reduce it, mend the fault and add
# it to tests/fuzz/crashes/<target>/, where the test suite replays it.
#
#   scripts/fuzz.sh [SECONDS]          environment: PARALLEL, TARGETS="mrv pas ..."
#
# The program generator instead: random programs run as Mirovan, Pascal and Basic, fast and
# stepped, against the generator's reference evaluator, for SECONDS (default 600); prints how
# many ran clean and, for each failure, the smallest program that still fails. It uses the
# ordinary build (BUILD_DIR, default build/); SEED picks the first seed.
#
#   scripts/fuzz.sh programs [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "programs" ]; then
  BUILD_DIR="${BUILD_DIR:-build}"
  bash scripts/install-deps.sh
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}" --target test_languages
  export VD_GENERATED_SECONDS="${2:-600}"
  if [ -n "${SEED:-}" ]; then export VD_GENERATED_SEED="$SEED"; fi
  QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tests/languages/test_languages" \
    --gtest_filter='GeneratedPrograms.OpenEnded' --gtest_brief=1
  exit $?
fi

SECONDS_TOTAL="${1:-600}"
PARALLEL="${PARALLEL:-2}"
TARGETS=(${TARGETS:-mrv pas bas image design json ini format})
BUILD_DIR="${BUILD_DIR:-build-fuzz}"
ROOT="$PWD"

bash scripts/install-deps.sh --fuzz

SAN_FLAGS="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVD_BUILD_FUZZ=ON -DVD_BUILD_TESTS=OFF -DVD_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="$SAN_FLAGS" -DCMAKE_C_FLAGS="$SAN_FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$BUILD_DIR" -j"${JOBS:-$(nproc)}" --target $(printf 'fuzz_%s ' "${TARGETS[@]}")

RUN="$ROOT/$BUILD_DIR/run"
rm -rf "$RUN"
mkdir -p "$RUN"

# Seeds.
for d in mrv pas bas; do
  mkdir -p "$RUN/seeds/$d"
  cp tests/scripts/$d/*.$d "$RUN/seeds/$d/" 2>/dev/null || true
done
for t in design json ini format; do
  mkdir -p "$RUN/seeds/$t"
  cp fuzz/seeds/$t/* "$RUN/seeds/$t/"
done
# The image harness's seeds are compiled images of the script fixtures, written by the harness.
if [[ " ${TARGETS[*]} " == *" image "* ]]; then
  VD_FUZZ_IMAGE_SEEDS="$ROOT/tests/scripts $RUN/seeds/image" "$BUILD_DIR/fuzz/fuzz_image" >/dev/null
fi
# Inputs that once failed are seeds too: the fuzzer starts where faults were.
for t in "${TARGETS[@]}"; do
  mkdir -p "$RUN/seeds/$t"
  if [ -d "tests/fuzz/crashes/$t" ]; then cp tests/fuzz/crashes/$t/* "$RUN/seeds/$t/" 2>/dev/null || true; fi
  mkdir -p "$RUN/corpus/$t" "$RUN/work/$t" "$ROOT/$BUILD_DIR/artifacts/$t"
done
# The programs give up root (scripts may write files): what they write must be theirs.
if [ "$(id -u)" -eq 0 ]; then chown -R 65534:65534 "$RUN" "$ROOT/$BUILD_DIR/artifacts"; fi

SHARE=$(( SECONDS_TOTAL * PARALLEL / ${#TARGETS[@]} ))
[ "$SHARE" -ge 1 ] || SHARE=1
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export LSAN_OPTIONS="suppressions=$ROOT/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_one() {
  local t="$1"
  VD_FUZZ_WORK_DIR="$RUN/work/$t" "$ROOT/$BUILD_DIR/fuzz/fuzz_$t" \
    -max_total_time="$SHARE" -timeout=20 -rss_limit_mb=2560 -malloc_limit_mb=1024 -max_len=16384 \
    -print_final_stats=1 -artifact_prefix="$ROOT/$BUILD_DIR/artifacts/$t/" \
    "$RUN/corpus/$t" "$RUN/seeds/$t" >"$RUN/$t.log" 2>&1 || true
}

echo "Fuzzing ${#TARGETS[@]} harnesses, ${SHARE}s each, $PARALLEL at a time"
running=0
for t in "${TARGETS[@]}"; do
  run_one "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$PARALLEL" ]; then wait -n; running=$((running - 1)); fi
done
wait

status=0
printf '%-8s %12s %8s %8s %8s %8s\n' target execs exec/s cov ft crashes
for t in "${TARGETS[@]}"; do
  log="$RUN/$t.log"
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*' || echo 0)
  crashes=$(find "$ROOT/$BUILD_DIR/artifacts/$t" -type f | wc -l)
  printf '%-8s %12s %8s %8s %8s %8s\n' "$t" "${execs:-0}" "${speed:-0}" "${cov:-0}" "${ft:-0}" "$crashes"
  if [ "$crashes" -gt 0 ]; then status=1; fi
done
if [ "$status" -ne 0 ]; then
  echo "Crashes found: see $BUILD_DIR/artifacts/ and the logs in $RUN/"
fi
exit "$status"

#!/usr/bin/env bash
# bench/compare.sh checks every run's output: it passes the programs' true outputs and, given a
# wrong expected value, fails naming the program, the runner and both values.
#
#   compare_judge.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src="$1"
build="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
judge=("$src/bench/compare.sh" --only fib --check-only --build "$build")

"${judge[@]}" || { echo "FAIL: the judge rejected the true outputs"; exit 1; }

sed 's/^fib .*/fib       196419/' "$src/bench/scripts/expected.txt" >"$tmp/expected.txt"
if "${judge[@]}" --expected "$tmp/expected.txt" 2>"$tmp/err"; then
  echo "FAIL: the judge accepted a wrong expected value"
  exit 1
fi
grep -q "fib mrv, engine: expected '196419', got '196418'" "$tmp/err" || {
  echo "FAIL: the judge failed without naming the mismatch:"
  cat "$tmp/err"
  exit 1
}
echo "ok: the judge rejects a wrong output"

#!/usr/bin/env bash
# Writes tools/vdrun/startup-functions.txt: the functions of vdrun that an empty unit and a short
# run of each dialect execute, which the runner's link places side by side at the head of its
# code (tools/vdrun/CMakeLists.txt), so that a start maps a few hundred kilobytes of the
# program's code instead of most of it.
#
#   tools/vdrun/order-startup.sh [BUILD_DIR]     (default build-rel; needs valgrind and nm)
#
# Run it again after large changes to what the engine does on start-up, and commit the list.
# A stale list costs only memory and page faults: names that no longer exist are ignored, and
# functions it does not name are laid out as before.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$(dirname "$here")")"
build="$(cd "${1:-$root/build-rel}" 2>/dev/null && pwd)" || { echo "order-startup.sh: no build folder ${1:-build-rel}" >&2; exit 2; }
vdrun="$build/tools/vdrun/vdrun"
[[ -x "$vdrun" ]] || { echo "order-startup.sh: $vdrun not built" >&2; exit 2; }
command -v valgrind >/dev/null || { echo "order-startup.sh: needs valgrind" >&2; exit 2; }

tmp="$(mktemp -d)"
trap '[[ -n "${KEEP_TMP:-}" ]] || rm -rf "$tmp"' EXIT

for unit in empty.mrv empty.pas empty.bas fib.mrv fib.pas fib.bas; do
  valgrind --tool=callgrind --demangle=no --callgrind-out-file="$tmp/$unit.out" \
    "$vdrun" "$root/bench/scripts/$unit" >/dev/null 2>"$tmp/$unit.log" ||
    { cat "$tmp/$unit.log" >&2; exit 1; }
done

# The functions callgrind saw run inside vdrun's own image (names are compressed: "(N) name"
# defines N, "(N)" refers to it). A thunk ("_ZThn16_..." or "_ZTv0_n24_...") lives in the section
# of the function it adjusts for, so that function's name is given too. Valgrind names the image
# "???" for code in the placed section ahead of .text; names that are not vdrun's are dropped
# below, where they are looked up in its symbol table.
ran() {
  awk -v image="$vdrun" '
    function name(s, tab,   n) {
      if (match(s, /^\([0-9]+\)/)) {
        n = substr(s, 2, RLENGTH - 2)
        if (length(s) > RLENGTH) tab[n] = substr(s, RLENGTH + 2)
        return tab[n]
      }
      return s
    }
    /^ob=/  { ob = name(substr($0, 4), objs); next }
    /^cob=/ { name(substr($0, 5), objs); next }
    /^cfn=/ { name(substr($0, 5), fns); next }
    /^fn=/  {
      f = name(substr($0, 4), fns); sub(/'"'"'.*/, "", f)
      if (ob != image && ob != "???") next
      print f
      if (sub(/^_ZThn[0-9]+_/, "_Z", f) || sub(/^_ZTv[0-9]+_n[0-9]+_/, "_Z", f)) print f
    }
  ' "$@" | sort -u
}
ran "$tmp"/empty.*.out >"$tmp/ran-start"
ran "$tmp"/fib.*.out >"$tmp/ran-run"

# Every name of those functions (a constructor's complete and base names share one body and one
# section), in the order the current link has them: first what an empty unit runs (a start then
# maps as few of the program's pages as it can), then what a short run adds.
nm --defined-only "$vdrun" | awk '$2 ~ /^[tTwW]$/ { print $1, $3 }' | sort >"$tmp/symbols"
in_link_order() {
  awk 'NR == FNR { ran[$1] = 1; next } ($2 in ran) { keep[$1] = 1 } { at[FNR] = $0 }
       END { for (i = 1; i in at; i++) { split(at[i], p, " "); if (p[1] in keep) print p[2] } }' \
    "$1" "$tmp/symbols"
}
in_link_order "$tmp/ran-start" >"$tmp/ordered"
in_link_order "$tmp/ran-run" | awk 'NR == FNR { seen[$1] = 1; next } !($1 in seen)' "$tmp/ordered" - >>"$tmp/ordered"

# A start runs several hundred of the engine's functions: far fewer names means a profile failed.
count="$(wc -l <"$tmp/ordered")"
((count >= 200)) || { echo "order-startup.sh: only $count functions found; the list is left as it was" >&2; exit 1; }

{
  echo "# The functions of vdrun that start-up and a short run execute, placed together at the head"
  echo "# of its code. Written by tools/vdrun/order-startup.sh; regenerate rather than edit."
  cat "$tmp/ordered"
} >"$here/startup-functions.txt"
echo "order-startup.sh: $count names written to $here/startup-functions.txt"

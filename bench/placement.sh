#!/bin/bash
# placement.sh BENCH_ENGINE TAG SCRIPT: the instruction count (callgrind, whole process) of SCRIPT
# run 16 times, with a comment of 0, 20, .., 300 characters put before its first line. The
# source text's allocations move where the heap objects of the run land, so a count that jumps
# between pads shows a path whose cost depends on where objects lie in memory.
bin=$1; tag=$2; script=$3; ext=${script##*.}
d=$(mktemp -d)
for pad in 0 20 40 60 80 100 120 140 160 180 200 220 240 260 280 300; do
  p=$(printf '%*s' $pad '' | tr ' ' x)
  f=$d/s$pad.$ext
  if [ $ext = bas ]; then echo "' $p" > $f; else echo "// $p" > $f; fi
  cat $script >> $f
  n=$(taskset -c 2-7 valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" run "$f" 2>&1 >/dev/null | grep Collected | awk '{print $4}')
  echo "$tag $(basename $script) pad=$pad $n"
done
rm -rf $d

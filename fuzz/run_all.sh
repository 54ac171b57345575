#!/bin/bash
# Runs every fuzz target for a while on its corpus (seeds first, see
# make_seeds.sh) and prints one summary line per target. Findings are left as
# crash-*/leak-*/timeout-*/oom-* files in <build>/findings/<target>/.
#   fuzz/run_all.sh [seconds] [build-dir] [parallel]
# ZZ_FUZZ_FLAGS adds libFuzzer flags (CI: a fixed seed and run count).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-45}
build=${2:-$root/build-fuzz}
jobs=${3:-8}
mkdir -p "$build/corpus" "$build/findings" "$build/logs"
# Font and GLib caches live as long as the process; the tests' suppressions
# name those libraries only.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
run() {
  t=$1
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  seeds="$build/seeds/$t"
  [ -d "$seeds" ] || seeds=
  "$build/fuzz/${t}_fuzz" "$build/corpus/$t" $seeds -max_total_time="$secs" -rss_limit_mb=2048 \
    -timeout=10 -artifact_prefix="$build/findings/$t/" -print_final_stats=1 ${ZZ_FUZZ_FLAGS:-} \
    >"$build/logs/$t.log" 2>&1 || true
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$t.log" | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "$build/logs/$t.log" | tail -1 | grep -o '[0-9]*' || true)
  found=$(ls "$build/findings/$t" | wc -l)
  echo "$t execs=${execs:-?} cov=${cov:-?} findings=$found"
}
targets=$(ls "$build/fuzz" | sed -n 's/_fuzz$//p')
export build secs
for t in $targets; do
  run "$t" &
  while [ "$(jobs -r | wc -l)" -ge "$jobs" ]; do sleep 1; done
done
wait

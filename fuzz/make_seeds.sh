#!/bin/sh
# Builds the fuzz targets and writes their starting corpora with this
# program's own writers into <build>/seeds/<target>/.
#   fuzz/make_seeds.sh [build-dir]   (default build-fuzz)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
if [ ! -f "$build/build.ninja" ]; then
  launcher=
  if command -v ccache >/dev/null 2>&1; then
    export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
    launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  fi
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DZZ_FUZZ=ON $launcher >/dev/null
fi
cmake --build "$build" -j"${ZZ_JOBS:-8}" --target zz_fuzz_all
rm -rf "$build/seeds"
ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/make_seeds" "$build/seeds"  # font caches outlive main
for d in "$build"/seeds/*; do
  printf '%s: %s seeds\n' "$(basename "$d")" "$(ls "$d" | wc -l)"
done

#!/usr/bin/env bash
# Whole-program comparison: zuziriz-cli against vips and ImageMagick on the
# same generated document (a 4096 x 3072 background and 10 full-size layers
# with alpha; DAZ with raw pixels for us, the same pictures for the peers).
# Times come from hyperfine; each ratio is our mean time over the peer's,
# measured in the same run. Peak memory comes from GNU time.
#
#   bench/peers.sh [RUNS]     (BUILD_DIR: a Release build, default build-rel)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-rel}
runs=${1:-5}
cli=$build/cli/zuziriz-cli
gen=$build/bench/zz_bench_render
for tool in hyperfine vips convert python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "peers.sh: $tool is not installed" >&2; exit 2; }
done
[ -x "$cli" ] && [ -x "$gen" ] || { echo "peers.sh: build $build first (Release)" >&2; exit 2; }

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$gen" --write-peers "$dir"
layers="$dir/bg.v"
magick=("$dir/bg.png")
for i in $(seq 1 10); do
  vips copy "$dir/l$i.png" "$dir/l$i.v"
  layers+=" $dir/l$i.v"
  magick+=("$dir/l$i.png" -composite)
done
vips copy "$dir/bg.png" "$dir/bg.v"
vips copy "$dir/bg.png" "$dir/bg.ppm"

# job name, then our command, then the peers' commands (vips first)
jobs=(
  "render to JPEG"
  "$cli render $dir/doc.daz $dir/o.jpg"
  "vips composite '$layers' $dir/v.jpg[Q=80] 2"
  "convert ${magick[*]} -quality 80 $dir/m.jpg"
  "render to PNG"
  "$cli render $dir/doc.daz $dir/o.png"
  "vips composite '$layers' $dir/v.png 2"
  "convert ${magick[*]} $dir/m.png"
  "convert PPM to PNG"
  "$cli convert $dir/bg.ppm $dir/c.png"
  "vips copy $dir/bg.v $dir/cv.png"
  "convert $dir/bg.ppm $dir/cm.png"
  "convert PNG to JPEG"
  "$cli convert $dir/bg.png $dir/c.jpg"
  "vips copy $dir/bg.png $dir/cv.jpg[Q=80]"
  "convert $dir/bg.png -quality 80 $dir/cm.jpg"
)
for ((j = 0; j < ${#jobs[@]}; j += 4)); do
  name=${jobs[j]}
  hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$dir/t.json" \
    -n ours "${jobs[j + 1]}" -n vips "${jobs[j + 2]}" -n imagemagick "${jobs[j + 3]}" >/dev/null
  python3 - "$dir/t.json" "$name" <<'EOF'
import json, sys
r = {x["command"]: x["mean"] for x in json.load(open(sys.argv[1]))["results"]}
print(f"{sys.argv[2]:20s} ours {r['ours']:.3f} s   vips {r['vips']:.3f} s (ratio {r['ours'] / r['vips']:.2f})"
      f"   ImageMagick {r['imagemagick']:.3f} s (ratio {r['ours'] / r['imagemagick']:.2f})")
EOF
done

# Peak resident memory of the render against the document's raw pixel bytes.
pixels=$((4096 * 3072 * 4 * 11))
ours_kb=$(/usr/bin/time -f %M "$cli" render "$dir/doc.daz" "$dir/o.png" 2>&1 >/dev/null | tail -1)
vips_kb=$(/usr/bin/time -f %M vips composite "$layers" "$dir/v.png" 2 2>&1 >/dev/null | tail -1)
python3 -c "
o, v, p = $ours_kb * 1024, $vips_kb * 1024, $pixels
print(f'peak memory          ours {o / 2**20:.0f} MiB ({o / p:.2f} x the raw pixels)   vips {v / 2**20:.0f} MiB')"
echo "sizes: PNG ours $(stat -c %s "$dir/c.png"), vips $(stat -c %s "$dir/cv.png"), ImageMagick $(stat -c %s "$dir/cm.png") bytes"

#!/usr/bin/env bash
# Whole-process speed of tintra against `cp` of the same 960x400 picture.
# Goal: tintra's median time within 1.5 times cp's. Usage: tintra_speed.sh BUILD_DIR
# Needs netpbm (pgmnoise, ppmpat, pnmquant, ppmtopcx) to make the pictures.
set -euo pipefail

build=${1:?usage: tintra_speed.sh BUILD_DIR}
tintra=$(realpath "$build/tintra/tintra")
runs=${TINTRA_BENCH_RUNS:-301}
goal=1.5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A noisy picture is the worst case (every byte a pixel, a quarter of them
# in two-byte runs, larger than 393216 bytes); a flat one compresses well.
pgmnoise -randomseed=1 960 400 2>/dev/null | ppmtopcx -8bit 2>/dev/null >noisy.pcx
ppmpat -randomseed=1 -camo 960 400 2>/dev/null | pnmquant 256 2>/dev/null |
  ppmtopcx -8bit 2>/dev/null >flat.pcx

# Median of wall-clock microseconds, fork and exec included, runs interleaved
# so that both commands see the same machine load.
median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
micros() { local s=$1 e=$2; echo $(((${e/./} - ${s/./}))); }

compare() {
  local picture=$1 i s e
  local cpTimes=() tintraTimes=()
  "$tintra" "$picture" out.pcx >/dev/null  # warm the cache; and it must succeed
  for ((i = 0; i < runs; i++)); do
    s=$EPOCHREALTIME; cp "$picture" copy.pcx; e=$EPOCHREALTIME
    cpTimes+=("$(micros "$s" "$e")")
    s=$EPOCHREALTIME; "$tintra" "$picture" out.pcx >/dev/null; e=$EPOCHREALTIME
    tintraTimes+=("$(micros "$s" "$e")")
  done
  local cpMedian tintraMedian
  cpMedian=$(printf '%s\n' "${cpTimes[@]}" | median)
  tintraMedian=$(printf '%s\n' "${tintraTimes[@]}" | median)
  awk -v name="$picture" -v size="$(stat -c %s "$picture")" -v c="$cpMedian" \
    -v t="$tintraMedian" -v goal="$goal" -v n="$runs" 'BEGIN {
      ratio = t / c
      printf "tintra %-10s %7d bytes  cp %6d us  tintra %6d us  ratio %.2f  (goal <= %.1f, median of %d) %s\n",
             name, size, c, t, ratio, goal, n, ratio <= goal ? "OK" : "SLOW"
      exit ratio <= goal ? 0 : 1
    }'
}

status=0
compare noisy.pcx || status=1
compare flat.pcx || status=1
exit $status

#!/usr/bin/env bash
# Whole-process speed of klavonex-bank against `cat` of the same bytes:
#   list and verify of a full 758 Kb bank    against  cat BANK >/dev/null
#   build of a 69-slot manifest              against  cat of the 69 samples into one file
# Goals: list and verify within 3 times cat's median time, build within 4 times.
# Usage: klavonex_bank_speed.sh BUILD_DIR
# The files live on tmpfs (/dev/shm) when there is one, so that the flush to
# disk of build's atomic save is not what is measured (cat does not flush).
set -euo pipefail

build=${1:?usage: klavonex_bank_speed.sh BUILD_DIR}
tool=$(realpath "$build/klavonex/bankcli/klavonex-bank")
runs=${BANK_BENCH_RUNS:-301}

if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  work=$(mktemp -d -p /dev/shm)
else
  work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT
cd "$work"

# 69 distinct samples of 11249 bytes: 776181 bytes of data, just within the
# 776192-byte limit, and a bank built from them.
mkdir samples
: >manifest.txt
for ((slot = 0; slot < 69; slot++)); do
  name=$(printf 'samples/S%02d.RAW' "$slot")
  head -c 11249 /dev/urandom >"$name"
  echo "$slot $name" >>manifest.txt
done
"$tool" build manifest.txt full.sfx
"$tool" verify full.sfx  # it must pass, or the figures mean nothing

# Median of wall-clock microseconds, fork and exec included, runs interleaved
# so that both commands see the same machine load.
median() { sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
micros() { local s=$1 e=$2; echo $(((${e/./} - ${s/./}))); }

# compare NAME GOAL BASELINE-COMMAND TOOL-COMMAND
compare() {
  local name=$1 goal=$2 baseline=$3 command=$4 i s e
  local baseTimes=() toolTimes=()
  eval "$command" >/dev/null  # warm the cache; and it must succeed
  for ((i = 0; i < runs; i++)); do
    s=$EPOCHREALTIME; eval "$baseline"; e=$EPOCHREALTIME
    baseTimes+=("$(micros "$s" "$e")")
    s=$EPOCHREALTIME; eval "$command"; e=$EPOCHREALTIME
    toolTimes+=("$(micros "$s" "$e")")
  done
  local baseMedian toolMedian
  baseMedian=$(printf '%s\n' "${baseTimes[@]}" | median)
  toolMedian=$(printf '%s\n' "${toolTimes[@]}" | median)
  awk -v name="$name" -v c="$baseMedian" -v t="$toolMedian" -v goal="$goal" -v n="$runs" 'BEGIN {
      ratio = t / c
      printf "klavonex-bank %-7s cat %6d us  klavonex-bank %6d us  ratio %.2f  (goal <= %.1f, median of %d) %s\n",
             name, c, t, ratio, goal, n, ratio <= goal ? "OK" : "SLOW"
      exit ratio <= goal ? 0 : 1
    }'
}

status=0
compare list 3.0 'cat full.sfx >/dev/null' '"$tool" list full.sfx >/dev/null' || status=1
compare verify 3.0 'cat full.sfx >/dev/null' '"$tool" verify full.sfx' || status=1
compare build 4.0 'cat samples/*.RAW >catted.bin' '"$tool" build manifest.txt built.sfx' || status=1
exit $status

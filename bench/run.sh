#!/usr/bin/env bash
# The editor's start-up time and peak memory against a bare Qt window with 60 plain spin boxes,
# measured side by side in one run, and the system calls one patch makes on the ROM file against
# the least a patch can make. Prints ratios: machines differ, ratios travel.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build}
runs=${RUNS:-31}
if [ ! -x "$build/bench/bench_editor_startup" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" >/dev/null
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$tmp}
# The editor writes no settings, but a benchmark keeps out of the real home folder all the same.
export XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state"

# One start: nanoseconds from launch to the window shown with the loop idle, and peak RSS in KiB.
measure() {
  local start out ready peak
  start=$(date +%s%N)
  out=$("$1")
  ready=${out#ready_ns=}
  ready=${ready%% *}
  peak=${out##*peak_kb=}
  echo "$((ready - start)) $peak"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The editor against the bare window, started in turn on the Qt platform given: the median of
# the pairs' ratios, which holds when the machine's speed drifts during the runs.
compare_startup() {
  local platform=$1 bare editor
  rm -f "$tmp/pairs"
  # One start of each first, not counted: the programs and their libraries into the page cache.
  QT_QPA_PLATFORM=$platform measure "$build/bench/bench_bare_window" >/dev/null
  QT_QPA_PLATFORM=$platform measure "$build/bench/bench_editor_startup" >/dev/null
  for _ in $(seq "$runs"); do
    bare=$(QT_QPA_PLATFORM=$platform measure "$build/bench/bench_bare_window")
    editor=$(QT_QPA_PLATFORM=$platform measure "$build/bench/bench_editor_startup")
    echo "$bare $editor" >>"$tmp/pairs"
  done
  echo "start-up, $runs paired runs ($platform platform), the median of the pairs' ratios:"
  awk '{ printf "%.4f\n", $3 / $1 }' "$tmp/pairs" | median |
    awk '{ printf "  time to window shown and loop idle: %.2fx the bare window (target 1.10x)\n", $1 }'
  awk '{ printf "%.4f\n", $4 / $2 }' "$tmp/pairs" | median |
    awk '{ printf "  peak memory:                        %.2fx the bare window (target 1.10x)\n", $1 }'
}

compare_startup offscreen
# On a real X server too: Xvfb, with no window manager.
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
  xvfb=$!
  for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
  DISPLAY=":$(cat "$tmp/display")" compare_startup xcb
  kill "$xvfb"
else
  echo "start-up on X: Xvfb is not installed; skipped"
fi

# What a long history costs a write: `set` of all 60 stats, and the editor's patch, on a ROM
# whose journal holds 200 points against the same on a ROM with none, in turn, run by run; the
# median of the pairs' ratios. Each run writes other values than the one before, so that each
# records a point.
hist_runs=${HISTORY_RUNS:-$runs}
paired_ratio() {
  local label=$1 full=$2 empty=$3 i start mid end
  rm -f "$tmp/ratios"
  for i in $(seq "$hist_runs"); do
    values=$(set_values "$i")
    rm -rf "$tmp/empty-state"
    start=$(date +%s%N)
    "$full" "$i" >/dev/null 2>&1
    mid=$(date +%s%N)
    "$empty" "$i" >/dev/null 2>&1
    end=$(date +%s%N)
    awk -v a=$((mid - start)) -v b=$((end - mid)) 'BEGIN { printf "%.4f\n", a / b }' >>"$tmp/ratios"
  done
  printf "%s with a 200-point history: %sx the same with none (median of %d pairs; target at most 1.25x)\n" \
    "$label" "$(median <"$tmp/ratios")" "$hist_runs"
}
full_rom="$tmp/full.nes"
empty_rom="$tmp/empty.nes"
"$build/tests/make_test_rom" "$full_rom"
"$build/tests/make_test_rom" "$empty_rom"
# All 60 stats, to values that differ from the run before.
names=$("$build/bin/zentrax-stats" show "$full_rom" --json | sed -n 's/^ *"\([^"]*\)": \([0-9]*\),\{0,1\}$/\1/p')
values_0=$(echo "$names" | awk '{ printf "%s=%d ", $1, (NR * 37) % 200 + 1 }')
values_1=$(echo "$names" | awk '{ printf "%s=%d ", $1, (NR * 37) % 200 + 2 }')
set_values() { if [ $(($1 % 2)) -eq 0 ]; then echo "$values_0"; else echo "$values_1"; fi; }
for i in $(seq 200); do
  # shellcheck disable=SC2046
  XDG_STATE_HOME="$tmp/full-state" "$build/bin/zentrax-stats" set "$full_rom" $(set_values "$i") >/dev/null
done
set_full() {
  # shellcheck disable=SC2086
  XDG_STATE_HOME="$tmp/full-state" "$build/bin/zentrax-stats" set "$full_rom" $values
}
set_empty() {
  # shellcheck disable=SC2086
  XDG_STATE_HOME="$tmp/empty-state" "$build/bin/zentrax-stats" set "$empty_rom" $values
}
paired_ratio "zentrax-stats set of all 60 stats" set_full set_empty
patch_full() {
  XDG_STATE_HOME="$tmp/full-state" QT_QPA_PLATFORM=offscreen \
    "$build/bench/bench_editor_patch" "$full_rom" "$tmp/no-marker"
}
patch_empty() {
  XDG_STATE_HOME="$tmp/empty-state" QT_QPA_PLATFORM=offscreen \
    "$build/bench/bench_editor_patch" "$empty_rom" "$tmp/no-marker"
}
paired_ratio "the editor's patch" patch_full patch_empty

# System calls on the ROM file alone: one patch through the editor's own actions, and one
# `zentrax-stats set` of all 60 stats.
if ! command -v strace >/dev/null; then
  echo "system calls: strace is not installed; skipped"
  exit 0
fi
export XDG_STATE_HOME="$tmp/state"
rom="$tmp/game.nes"
marker="$tmp/patch-starts-here"
"$build/tests/make_test_rom" "$rom"
size=$(stat -c %s "$rom")

# Prints the calls made on the ROM after the marker (or all of them without one), with the bytes
# written and read, against the targets.
summarise() {
  awk -v label="$1" -v size="$size" -v marked="$2" '
    BEGIN { on = !marked }
    /patch-starts-here/ { on = 1; next }
    !on { next }
    {
      sub(/^[0-9]+ +/, "")
      name = $0; sub(/\(.*/, "", name)
      result = $0; sub(/.*= /, "", result); result += 0
      calls[name]++; total++
      if (name == "pwrite64") { written += result; writes++ }
      if (name == "pread64") { read += result; if (result > biggest) biggest = result }
    }
    END {
      printf "%s, on one %d-byte image:\n", label, size
      printf "  system calls on the file: %d (target at most 14: ", total
      sep = ""
      for (n in calls) { printf "%s%s %d", sep, n, calls[n]; sep = ", " }
      printf ")\n"
      printf "  bytes written: %d in %d writes (target at most 140, one range per table)\n", written, writes
      printf "  bytes read: %d, the largest read %d bytes (target at most 1024 in all)\n", read, biggest
    }' "$3"
}

"$build/tests/make_test_rom" "$rom"
if ! QT_QPA_PLATFORM=offscreen strace -f -qq -o "$tmp/trace" -P "$rom" -P "$marker" \
  "$build/bench/bench_editor_patch" "$rom" "$marker" >/dev/null 2>&1; then
  echo "system calls: strace cannot trace here (ptrace not allowed?); skipped"
  exit 0
fi
summarise "the editor's patch" 1 "$tmp/trace"

# Every stat set to a value that changes it.
assignments=$("$build/bin/zentrax-stats" show "$rom" --json |
  sed -n 's/^ *"\([^"]*\)": \([0-9]*\),\{0,1\}$/\1/p' | awk '{ printf "%s=%d ", $1, (NR * 37) % 200 + 1 }')
"$build/tests/make_test_rom" "$rom"
# shellcheck disable=SC2086
strace -f -qq -o "$tmp/trace" -P "$rom" "$build/bin/zentrax-stats" set "$rom" $assignments >/dev/null
summarise "zentrax-stats set of all 60 stats" 0 "$tmp/trace"


#!/usr/bin/env bash
# The Windows editor's start-up time and peak memory under Wine against a bare Win32 window with
# 60 plain edit controls, started in turn on a virtual X server (Xvfb, no window manager) in a
# Wine prefix of the run's own. Prints the median of the pairs' ratios, as bench/run.sh does for
# the Qt editor.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build-windows}
runs=${RUNS:-31}
if [ ! -f "$build/bench/bench_win32_editor_startup.exe" ]; then
  cmake --preset windows >/dev/null
  cmake --build "$build" -j "$(nproc)" --target bench_win32_editor_startup \
    bench_win32_bare_window >/dev/null
fi
tmp=$(mktemp -d)
cleanup() {
  WINEPREFIX="$tmp/wine" /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "${xvfb:-}" ] && kill "$xvfb" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT
export XDG_CONFIG_HOME="$tmp/config" XDG_STATE_HOME="$tmp/state"
export WINEPREFIX="$tmp/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=C.UTF-8
unset WAYLAND_DISPLAY
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" 2>/dev/null &
xvfb=$!
for _ in $(seq 50); do [ -s "$tmp/display" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$tmp/display")"
export DISPLAY
# The prefix's server kept running between starts, as on a desktop in use, and the prefix made.
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver -p
/usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1

measure() {
  local start out ready peak
  start=$(date +%s%N)
  out=$(/usr/lib/wine/wine64 "$1" 2>/dev/null | tr -d '\r')
  ready=${out#ready_ns=}
  ready=${ready%% *}
  peak=${out##*peak_kb=}
  echo "$((ready - start)) $peak"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

bare="$build/bench/bench_win32_bare_window.exe"
editor="$build/bench/bench_win32_editor_startup.exe"
# One start of each first, not counted.
measure "$bare" >/dev/null
measure "$editor" >/dev/null
for _ in $(seq "$runs"); do
  echo "$(measure "$bare") $(measure "$editor")" >>"$tmp/pairs"
done
echo "Windows editor start-up under Wine, $runs paired runs (Xvfb), the median of the pairs' ratios:"
awk '{ printf "%.4f\n", $3 / $1 }' "$tmp/pairs" | median |
  awk '{ printf "  time to window shown and queue empty: %.2fx the bare window\n", $1 }'
awk '{ printf "%.4f\n", $4 / $2 }' "$tmp/pairs" | median |
  awk '{ printf "  peak working set:                     %.2fx the bare window\n", $1 }'
awk '{ print $1 / 1e6 }' "$tmp/pairs" | median | awk '{ printf "  (the bare window: %.0f ms,", $1 }'
awk '{ print $3 / 1e6 }' "$tmp/pairs" | median | awk '{ printf " the editor: %.0f ms)\n", $1 }'

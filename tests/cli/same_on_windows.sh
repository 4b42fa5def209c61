#!/usr/bin/env bash
# Runs every command of zentrax-stats once with the Linux program and once with the Windows one
# under Wine, each on its own copy of the same files, and checks that both print the same bytes
# on standard output and standard error and exit with the same status. Times in the history are
# the only thing told apart.
# Usage: same_on_windows.sh LINUX_ZENTRAX_STATS WINDOWS_BUILD_DIR
# (the Windows build's zentrax-stats.exe, fixture maker and Wine prefix are taken from there)
set -euo pipefail
linux=$(realpath "$1")
build=$(realpath "$2")
windows=$build/bin/zentrax-stats.exe
prefix=$build/wine
wine=("$(dirname "$(realpath "$0")")/../../cmake/wine-run.sh" "$prefix")

work=$(mktemp -d)
# Under Wine the restore points go to the prefix's local application data folder: it starts
# empty, as the Linux side's state folder does, and is left so.
clear_windows_state() {
  rm -rf "$prefix"/drive_c/users/*/AppData/Local/zentrax
}
clear_windows_state
trap 'rm -rf "$work"; clear_windows_state' EXIT
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/linux" "$work/windows"

# The files: the tests' fixture image twice, and a file that is no image.
(cd "$work/linux" && "${wine[@]}" "$build/tests/make_test_rom.exe" game.nes)
cp "$work/linux/game.nes" "$work/linux/base.nes"
echo "some notes" >"$work/linux/notes.txt"
cp -a "$work/linux/." "$work/windows/"

failures=0
compare() {
  local name=$1
  shift
  local status_linux=0 status_windows=0
  (cd "$work/linux" && "$linux" "$@" >out 2>err) || status_linux=$?
  (cd "$work/windows" && "${wine[@]}" "$windows" "$@" >out 2>err) || status_windows=$?
  for dir in "$work/linux" "$work/windows"; do
    sed -E -i 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z/TIME/g' "$dir/out" "$dir/err"
  done
  if [ "$status_linux" != "$status_windows" ]; then
    echo "FAIL $name: exit status $status_linux on Linux, $status_windows on Windows"
    failures=$((failures + 1))
  fi
  for stream in out err; do
    if ! cmp -s "$work/linux/$stream" "$work/windows/$stream"; then
      echo "FAIL $name: standard ${stream/err/error}${stream/out/put} differs"
      diff <(od -c "$work/linux/$stream") <(od -c "$work/windows/$stream") | head -20
      failures=$((failures + 1))
    fi
  done
  # The files the command left behind are the same too.
  for file in "$work"/linux/*; do
    local base
    base=$(basename "$file")
    case $base in out | err) continue ;; esac
    if ! cmp -s "$file" "$work/windows/$base"; then
      echo "FAIL $name: $base differs after it"
      failures=$((failures + 1))
    fi
  done
}

compare "help" --help
compare "set's help" set --help
compare "an unknown command" frobnicate game.nes
compare "a missing file" show nothing.nes
compare "not an image" show notes.txt
compare "set" set game.nes base_top_speed=300 motor_accel.red=1500 'top_speed.car1.mega=$E0' \
  'ai_accel.car3.gold=%1010'
compare "show" show game.nes
compare "show --json" show game.nes --json
compare "export" export game.nes -o stats.json
compare "export to standard output" export game.nes
compare "export as CSV" export game.nes --format csv -o -
compare "export of the changes" export game.nes --changed-from base.nes -o changes.csv --format csv
compare "info" info game.nes
compare "info --json" info game.nes --json
compare "diff of two images" diff base.nes game.nes
compare "an IPS patch" set base.nes tires.normal.skinny=513 --ips edit.ips
compare "a BPS patch to standard output" set base.nes ai_accel.car1.red=2573 --bps -
compare "a BPS patch" import base.nes stats.json --bps edit.bps
compare "diff with a patch" diff base.nes edit.bps
compare "diff with an IPS patch" diff base.nes edit.ips
compare "import" import base.nes changes.csv
compare "a rejected document" import base.nes edit.ips
compare "history" history game.nes
compare "undo" undo game.nes
compare "undo again" undo game.nes
compare "undo with nothing left" undo game.nes
compare "history after undo" history game.nes
compare "an unknown stat" set game.nes top_speed.car4.gold=1

if [ "$failures" -ne 0 ]; then
  echo "$failures differences"
  exit 1
fi
echo "same outputs and exit statuses on Linux and Windows"

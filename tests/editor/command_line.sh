#!/usr/bin/env bash
# The editor's command line: [FILE] is offered in the help, and more than one file is refused
# before any window is made. The arguments are the command that starts the editor (for the
# Windows editor: Wine's runner, its prefix and the .exe).
set -u
editor=("$@")
export QT_QPA_PLATFORM=offscreen
help=$("${editor[@]}" --help 2>&1)
status=$?
if [ "$status" -ne 0 ] || ! grep -q 'FILE' <<<"$help"; then
  echo "--help: exit status $status; output: $help"
  exit 1
fi
out=$("${editor[@]}" one.nes two.nes 2>&1)
status=$?
if [ "$status" -ne 2 ] || ! grep -q '^zentrax-editor: ' <<<"$out"; then
  echo "two files: exit status $status, expected 2; output: $out"
  exit 1
fi
# An unknown option is refused as bad usage; after "--" every word is a file, options included.
for args in "--bogus" "-x one.nes" "-- --help two.nes"; do
  # shellcheck disable=SC2086
  out=$("${editor[@]}" $args 2>&1)
  status=$?
  if [ "$status" -ne 2 ] || ! grep -q '^zentrax-editor: ' <<<"$out"; then
    echo "$args: exit status $status, expected 2; output: $out"
    exit 1
  fi
done

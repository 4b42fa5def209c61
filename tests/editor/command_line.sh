#!/usr/bin/env bash
# The editor's command line: [FILE] is offered in the help, and more than one file is refused
# before any window is made.
set -u
editor=$1
export QT_QPA_PLATFORM=offscreen
help=$("$editor" --help 2>&1)
status=$?
if [ "$status" -ne 0 ] || ! grep -q 'FILE' <<<"$help"; then
  echo "--help: exit status $status; output: $help"
  exit 1
fi
out=$("$editor" one.nes two.nes 2>&1)
status=$?
if [ "$status" -ne 2 ] || ! grep -q '^zentrax-editor: ' <<<"$out"; then
  echo "two files: exit status $status, expected 2; output: $out"
  exit 1
fi

#!/usr/bin/env bash
# The editor started where no window can be made ends with status 1 and its reason in one line,
# not an abort; --help and --version need no display at all.
set -u
editor=$1
fail() {
  echo "$*"
  exit 1
}
for platform in "" xcb; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=$platform "$editor" 2>&1)
  status=$?
  [ "$status" -eq 1 ] || fail "QT_QPA_PLATFORM=$platform: exit status $status, expected 1: $out"
  grep -q '^zentrax-editor: .*display' <<<"$out" || fail "no reason given; output: $out"
  [ "$(wc -l <<<"$out")" -eq 1 ] || fail "more than one line: $out"
done
for option in --help -h --version -v; do
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$editor" "$option" 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "$option without a display: exit status $status: $out"
done
version=$(env -u DISPLAY -u WAYLAND_DISPLAY "$editor" --version)
[[ $version =~ ^zentrax-editor\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version printed: $version"

#!/usr/bin/env bash
# The editor's AppStream metainfo passes appstreamcli's pedantic check with no error and no
# warning (info notes are fine). Skipped (77) where appstreamcli is not installed.
# Usage: metainfo_check.sh METAINFO_XML
set -u
command -v appstreamcli >/dev/null || exit 77
out=$(appstreamcli validate --pedantic --no-net "$1" 2>&1)
status=$?
echo "$out"
if [ "$status" -ne 0 ] || grep -qE '^[EW]: ' <<<"$out"; then
  echo "FAIL: appstreamcli reports errors or warnings"
  exit 1
fi

#!/bin/sh
# wine-run.sh PREFIX [PROGRAM [ARG...]]: runs a Windows program under Wine, in the Wine prefix
# PREFIX (created on first use, once, however many runs start together; without a program the
# prefix is only made ready). Wine's own messages are silenced, since even a sound start prints
# some of them (no display, no service manager yet) into the output the tests compare; set
# ZENTRAX_WINEDEBUG to a WINEDEBUG value (err+all) to see them. A UTF-8 locale keeps non-ASCII
# file names intact.
set -e
prefix=$1
shift
export WINEPREFIX="$prefix" WINEDEBUG="${ZENTRAX_WINEDEBUG:--all}" LANG=C.UTF-8 LC_ALL=C.UTF-8
# No installer of Wine's .NET or HTML engines, and no window.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
loader=/usr/lib/wine/wine64
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  flock "$prefix.lock" sh -c '
    [ -f "$WINEPREFIX/system.reg" ] && exit 0
    /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
    /usr/lib/wine/wineserver -w'
fi
[ $# -eq 0 ] && exit 0
exec "$loader" "$@"

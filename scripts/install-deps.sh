#!/usr/bin/env bash
# Installs from Debian's packages whatever the build and the tests need and the machine lacks.
# `install-deps.sh windows` installs what the Windows build needs instead: the MinGW-w64 cross
# compiler, GoogleTest's sources and Wine to run the tests.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  libgtest-dev libgmock-dev
  qt6-base-dev libgl-dev fonts-dejavu-core
  libcli11-dev nlohmann-json3-dev nettle-dev
  clang-14 libclang-rt-14-dev clang-format-14
  strace xvfb
  desktop-file-utils dpkg-dev file
)
if [ "${1:-}" = windows ]; then
  packages=(
    cmake make
    g++-mingw-w64-x86-64-posix googletest
    libcli11-dev nlohmann-json3-dev
    wine wine64
    # The Windows editor: its icon is drawn with ImageMagick; its driver test runs it on a
    # virtual X server with a window manager, types and clicks with xdotool, and keeps
    # screenshots.
    imagemagick fonts-wine python3 xvfb openbox xdotool x11-utils
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq \
  "${missing[@]}"

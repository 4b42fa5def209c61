#!/usr/bin/env bash
# Installs from Debian's packages whatever the named groups need and the machine lacks.
# Usage: install-deps.sh [GROUP...]; with no group, every group but windows and web (which the
# test command's windows and web stages install themselves).
set -euo pipefail

# Each group is what one use of the source tree needs; a new use adds a group of its own.
declare -A groups=(
  # Building both programs (scripts/run-editor.sh, the README's release build).
  [editor]="cmake g++ make pkg-config qt6-base-dev libgl-dev fonts-dejavu-core
            libcli11-dev nlohmann-json3-dev nettle-dev"
  # The tests, the format check, the packaging checks and the shells whose completions are
  # checked; the editor read over AT-SPI on a session bus of its own; man and col render the
  # man pages, python3 types into an interactive bash.
  [tests]="libgtest-dev libgmock-dev clang-format-14 strace xvfb
           desktop-file-utils dpkg-dev file lintian appstream zsh fish
           dbus at-spi2-core python3-pyatspi man-db bsdextrautils python3"
  # The fuzz targets (clang's libFuzzer).
  [fuzz]="clang-14 libclang-rt-14-dev"
  # The Windows build (the windows preset): the MinGW-w64 cross compiler, GoogleTest's sources
  # to build with it, the header-only libraries, and Wine to run the tests; for the Windows
  # editor, ImageMagick to draw its icon, and for its driver test a virtual X server with a
  # window manager, xdotool to type and click, and screenshots. Installed by scripts/test.sh's
  # windows stage, when it runs, not with every group.
  [windows]="cmake make g++-mingw-w64-x86-64-posix googletest libcli11-dev nlohmann-json3-dev
             wine wine64
             imagemagick fonts-wine python3 xvfb openbox xdotool x11-utils"
  # The web build (the web preset): Emscripten, node to run its tests, GoogleTest's sources to
  # build with it, and the page's test: headless Chromium driven by selenium. Installed by
  # scripts/test.sh's web stage, when it runs, not with every group.
  [web]="cmake make emscripten nodejs googletest nlohmann-json3-dev
         chromium chromium-driver python3 python3-selenium fonts-dejavu-core"
)
all_groups=(editor tests fuzz)
every_group=(editor tests fuzz windows)

wanted=("$@")
[ ${#wanted[@]} -gt 0 ] || wanted=("${all_groups[@]}")
packages=()
for group in "${wanted[@]}"; do
  if [ "$group" = -h ] || [ "$group" = --help ]; then
    echo "Usage: scripts/install-deps.sh [GROUP...]"
    echo "Installs what the groups need and the machine lacks; the groups are ${every_group[*]}."
    echo "With no group: ${all_groups[*]} (the test command's windows stage installs windows)."
    exit 0
  fi
  if [ -z "${groups[$group]+set}" ]; then
    echo "install-deps.sh: no group \"$group\"; the groups are ${every_group[*]}" >&2
    exit 2
  fi
  read -r -a list <<<"$(echo ${groups[$group]})"
  packages+=("${list[@]}")
done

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

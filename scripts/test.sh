#!/usr/bin/env bash
# Checks the formatting of the sources and tests; builds everything with warnings as errors and
# runs every test; then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer; then a short bounded run of each fuzz target; then the Windows
# build, cross-compiled with MinGW-w64, and its tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs="$(nproc)"

echo "== format"
git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' |
  xargs -0 clang-format-14 --dry-run -Werror

for preset in ci asan fuzz; do
  echo "== $preset"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done

echo "== windows"
scripts/install-deps.sh windows
cmake --preset windows
cmake --build --preset windows -j "$jobs"
ctest --preset windows -j "$jobs"
# Every command through the Linux program and through the Windows one: the same bytes out.
ci_build=$(cmake --preset ci | sed -n 's/^-- Build files have been written to: //p')
tests/cli/same_on_windows.sh "$ci_build/bin/zentrax-stats" build-windows

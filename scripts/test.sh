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

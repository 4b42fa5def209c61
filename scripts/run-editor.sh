#!/usr/bin/env bash
# Installs what building the programs needs, builds the editor alone into build/bin/ and starts
# it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh editor
cmake --preset release
cmake --build --preset editor -j "$(nproc)"
exec build/bin/zentrax-editor "$@"

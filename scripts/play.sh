#!/usr/bin/env bash
# Installs what playing needs and is missing, builds, and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh play
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TESTS=OFF >/dev/null
cmake --build build -j "$(nproc)" --target vantrel
exec ./build/vantrel "$@"

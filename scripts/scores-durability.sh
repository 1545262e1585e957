#!/usr/bin/env bash
# The score server's durability check at full length: 200 kills with SIGKILL while players post
# (the test suite runs 20 of them). Every run answered "accepted" must be on the board after
# each restart, and the database must open cleanly. Builds the tests first.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TESTS=ON >/dev/null
cmake --build build -j "$(nproc)" --target vantrel_tests vantrel-scores
VANTREL_KILL_CYCLES="${1:-200}" ./build/vantrel_tests --gtest_filter='DurabilityTest.*'

#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in a plain build and
# once under the address and undefined-behaviour sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
jobs=$(nproc)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTREL_TESTS=ON >/dev/null
cmake --build build -j "$jobs"
# The score server's store tests run against SQLite and against a real PostgreSQL started for
# the run (in a temporary folder, as an unprivileged user).
bash scripts/with-postgres.sh ctest --test-dir build --output-on-failure -j "$jobs"
# System libraries' leaks (D-Bus, GL drivers) are suppressed under the sanitizers; ours are not.
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVANTREL_SANITIZE=ON -DVANTREL_TESTS=ON -DVANTREL_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure -j "$jobs"
# The browser build, in Debian's chromium headless through puppeteer-core (pinned by
# tests/web/package-lock.json; it downloads no browser).
bash scripts/web.sh --no-serve
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error && node --test --test-concurrency=1)

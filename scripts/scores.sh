#!/usr/bin/env bash
# Installs what the score server needs and is missing, builds it (Release, only its own
# targets) and starts it on 127.0.0.1:8090 with its SQLite store in
# $XDG_DATA_HOME/vantrel-scores/ (~/.local/share when unset). When the browser build is there
# (build-web/site, from scripts/web.sh) it serves that too: open http://127.0.0.1:8090/.
# Options go to the server and win over these defaults: --db postgresql://..., --port N,
# --listen HOST, --rate N, ... (build/vantrel-scores --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh scores
cmake -S . -B build-scores -DCMAKE_BUILD_TYPE=Release -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF >/dev/null
# Build output goes to standard error: standard output is the server's own (its first line
# says where it listens).
cmake --build build-scores -j "$(nproc)" --target vantrel-scores >&2
site=()
[ -f build-web/site/index.html ] && site=(--site build-web/site)
exec ./build-scores/vantrel-scores --listen 127.0.0.1 --port 8090 "${site[@]}" "$@"

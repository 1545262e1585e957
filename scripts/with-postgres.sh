#!/usr/bin/env bash
# Runs a command with a throw-away PostgreSQL server: Debian's postgresql package, a cluster in
# a temporary folder owned by an unprivileged user (nobody when run as root: PostgreSQL
# refuses to run as root), listening only on a Unix socket in that folder. The command gets
# its URL as VANTREL_TEST_PG; the server and its folder are gone afterwards.
#   bash scripts/with-postgres.sh ctest --test-dir build
set -euo pipefail
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
  echo "with-postgres.sh: no PostgreSQL server installed (bash scripts/install-deps.sh test)" >&2
  exit 2
fi
dir=$(mktemp -d /tmp/vantrel-pg.XXXXXX)
user=$(id -un)
as=()
if [ "$(id -u)" -eq 0 ]; then
  user=nobody
  as=(runuser -u nobody --)
  chown nobody "$dir"
fi
chmod 700 "$dir"
# A port number no one is listening on (it names the socket; nothing listens on TCP).
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
stop() {
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap stop EXIT
"${as[@]}" "$bin/initdb" -D "$dir/data" -U "$user" -A trust --no-sync >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; exit 1; }
"${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w \
  -o "-c listen_addresses='' -k $dir -p $port -c fsync=off -c max_connections=200" start >/dev/null ||
  { cat "$dir/server.log" >&2; exit 1; }
export VANTREL_TEST_PG="postgresql://$user@/postgres?host=$dir&port=$port"
"$@"

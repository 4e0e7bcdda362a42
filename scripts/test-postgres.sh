#!/usr/bin/env bash
# scripts/test-postgres.sh COMMAND [ARGS...]
# Runs COMMAND with a throwaway PostgreSQL 15 cluster: initdb into a temporary folder, the
# server on a free port of 127.0.0.1 (and a socket in that folder), password login for the
# user "frostwick". COMMAND sees
#   FW_TEST_PG_ADDRESS   postgresql://frostwick@127.0.0.1:PORT/postgres
#   FW_TEST_PG_PASSWORD  that user's password (made up for this run)
# The cluster is stopped and removed when COMMAND ends, whatever its status, which is the
# script's. As root (CI) the server runs as the unprivileged "postgres" user (or "nobody").
# Without the PostgreSQL server programs COMMAND runs alone (the database tests that need a
# server are then skipped and say so).
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 1; }

bin=""
for v in 15 16 17; do
  [ -x "/usr/lib/postgresql/$v/bin/initdb" ] && { bin="/usr/lib/postgresql/$v/bin"; break; }
done
if [ -z "$bin" ]; then
  echo "test-postgres: no PostgreSQL server installed; running without one" >&2
  exec "$@"
fi

as=()
if [ "$(id -u)" -eq 0 ]; then
  runas=postgres
  id -u "$runas" >/dev/null 2>&1 || runas=nobody
  as=(runuser -u "$runas" --)
fi

dir=$(mktemp -d /tmp/frostwick-pg.XXXXXX)
cleanup() {
  "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT
chmod 755 "$dir"
[ ${#as[@]} -eq 0 ] || chown "$runas" "$dir"

password=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
printf '%s\n' "$password" > "$dir/pw"
[ ${#as[@]} -eq 0 ] || chown "$runas" "$dir/pw"
chmod 600 "$dir/pw"
"${as[@]}" "$bin/initdb" -D "$dir/data" -U frostwick --pwfile="$dir/pw" -A scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
rm -f "$dir/pw"

# A free port: ask the kernel for one.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
"${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $port -c unix_socket_directories=$dir -c fsync=off -c max_connections=200" \
    start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }

export FW_TEST_PG_ADDRESS="postgresql://frostwick@127.0.0.1:$port/postgres"
export FW_TEST_PG_PASSWORD="$password"
status=0
"$@" || status=$?
exit $status

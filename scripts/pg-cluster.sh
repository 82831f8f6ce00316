#!/usr/bin/env bash
# A throwaway PostgreSQL cluster on 127.0.0.1 for the tests labelled "pg".
#   pg-cluster.sh start DIR   -> prints the environment lines to export
#   pg-cluster.sh stop DIR
# PGPORT_TEST picks the port (default 55432). When the cluster does not start,
# its logs go to standard error and DIR is kept for a look.
set -euo pipefail
cmd=$1; dir=$2
port=${PGPORT_TEST:-55432}
pgbin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
as_pg=()
if [ "$(id -u)" -eq 0 ]; then as_pg=(runuser -u postgres --); fi
case "$cmd" in
  start)
    mkdir -p "$dir"
    if [ "$(id -u)" -eq 0 ]; then chown postgres:postgres "$dir"; fi
    failed() {
      echo "pg-cluster.sh: the test cluster on port $port did not start ($1)" >&2
      logs=("$dir/server.log")
      if [ "$1" = initdb ]; then logs=("$dir/initdb.log"); fi
      for log in "${logs[@]}"; do
        if [ -s "$log" ]; then
          echo "----- $log" >&2
          cat "$log" >&2
        fi
      done
      "${as_pg[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
      echo "pg-cluster.sh: kept $dir; remove it when done" >&2
      exit 1
    }
    "${as_pg[@]}" "$pgbin/initdb" -D "$dir/data" -U postgres --auth=trust -E UTF8 --locale=C.UTF-8 \
      >"$dir/initdb.log" 2>&1 || failed initdb
    "${as_pg[@]}" "$pgbin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 30 \
      -o "-c listen_addresses=127.0.0.1 -p $port -k $dir -c fsync=off -c max_connections=300" start >/dev/null || failed pg_ctl
    "${as_pg[@]}" "$pgbin/createdb" -h 127.0.0.1 -p "$port" -U postgres zelta_test >&2 || failed createdb
    echo "export PGHOST=127.0.0.1 PGPORT=$port PGUSER=postgres PGDATABASE=zelta_test ZELTA_TEST_PG=1"
    ;;
  stop)
    "${as_pg[@]}" "$pgbin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
esac

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command beside a throwaway PostgreSQL server, for the register's
# tests: initdb into a temporary folder, the server listening only on a Unix
# socket in that folder, stopped and removed at the end, also on failure.
# The command finds it through DETKIT_TEST_POSTGRES (its URL) and
# DETKIT_TEST_POSTGRES_CTL (a helper taking "stop" or "start", so a test can
# take the server away and bring it back).
# PostgreSQL refuses to run as root: as root, the server runs as the
# "postgres" user the Debian package creates (else "nobody").
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }

# Debian keeps the server's programs out of PATH, in a folder per version.
bindir="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
if [ -z "$bindir" ] && command -v pg_ctl >/dev/null 2>&1; then
  bindir="$(dirname "$(command -v pg_ctl)")"
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/createdb" ]; then
  echo "with_postgres.sh: PostgreSQL (initdb, pg_ctl) is not installed" >&2
  exit 1
fi

dir="$(mktemp -d /tmp/detkit-pg.XXXXXX)"
as=""
if [ "$(id -u)" -eq 0 ]; then
  user=postgres
  id -u "$user" >/dev/null 2>&1 || user=nobody
  chown "$user" "$dir"
  as="runuser -u $user --"
fi

cat >"$dir/ctl" <<CTL
#!/bin/sh
# stop | start the test server in $dir
case "\$1" in
  stop) exec $as "$bindir/pg_ctl" -D "$dir/data" -m fast -w stop ;;
  start) exec $as "$bindir/pg_ctl" -D "$dir/data" -w -t 30 -l "$dir/server.log" \
           -o "-k $dir -c listen_addresses= -c fsync=off" start ;;
  *) echo "usage: \$0 stop|start" >&2; exit 2 ;;
esac
CTL
chmod 755 "$dir/ctl"

cleanup() {
  $as "$bindir/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT

$as "$bindir/initdb" -D "$dir/data" -U detkit --auth=trust --no-sync --locale=C -E UTF8 >"$dir/initdb.log" 2>&1 ||
  { cat "$dir/initdb.log" >&2; exit 1; }
"$dir/ctl" start >/dev/null || { cat "$dir/server.log" >&2; exit 1; }
$as "$bindir/createdb" -h "$dir" -U detkit detkit_test

export DETKIT_TEST_POSTGRES="postgresql://detkit@${dir//\//%2F}/detkit_test"
export DETKIT_TEST_POSTGRES_CTL="$dir/ctl"
set +e
"$@"
code=$?
set -e
exit $code

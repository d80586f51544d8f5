#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite: once on SQLite, and once
# more with a throwaway PostgreSQL server so the PostgreSQL backend is
# tested too.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
status=0
if [ -x scripts/pg_test_server.sh ]; then
  pgdir=$(mktemp -d /tmp/frtgn-pg-XXXXXX)
  if uri=$(scripts/pg_test_server.sh start "$pgdir"); then
    trap 'scripts/pg_test_server.sh stop "$pgdir" >/dev/null 2>&1 || true' EXIT
    export FRTGN_PG_URI="$uri"
    echo "PostgreSQL test server: ${uri%%\?*}"
  else
    echo "warning: could not start a PostgreSQL test server; PostgreSQL tests are skipped" >&2
  fi
fi
(cd build && ctest --output-on-failure -j"$(nproc)") || status=$?
exit $status

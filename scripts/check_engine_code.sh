#!/bin/sh
# The engine test: what differs between database engines stays in
# src/backend, behind the Backend interface. Outside it no code may ask
# which engine it runs on (engine(), the PostgreSQL target test, the
# engine-named openers) or write a statement only one engine understands
# (PostgreSQL's catalogs, advisory locks, hashtext; SQLite's
# typeof, PRAGMA, sqlite_master, its C interface; RETURNING, ILIKE).
# Comments may name the engines. Prints each offending line and exits 1;
# exits 0 when there is none.
#   scripts/check_engine_code.sh SRC_DIR
src=${1:?source folder}
words='(\.|->)engine\(\)|IsPostgresTarget|openSqlite|openPostgres|"postgres(ql)?(://)?"|'\
'pg_[a-z_]+\(|pg_catalog|pg_locks|hashtext|current_schema|typeof\(|PRAGMA|sqlite_master|sqlite_schema|'\
'sqlite3_|RETURNING|ILIKE|AUTOINCREMENT|information_schema|\bCOPY\b'
found=$(grep -rnE "$words" "$src" --include='*.cpp' --include='*.h' |
    grep -v "^$src/*backend/" |
    grep -vE '^[^:]+:[0-9]+:[[:space:]]*//')
[ -z "$found" ] && exit 0
echo "engine code outside src/backend (put it behind the Backend interface):"
echo "$found"
exit 1

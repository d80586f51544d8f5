#!/usr/bin/env bash
# A throwaway PostgreSQL server for the tests of the PostgreSQL backend.
#
#   pg_test_server.sh start [DIR]   initialise a cluster in DIR (default: a new
#                                   temporary folder), start it and print the
#                                   connection URI on stdout
#   pg_test_server.sh stop [DIR]    stop that server and remove DIR
#                                   (default: the last one started)
#   pg_test_server.sh uri [DIR]     print the URI again
#
# The server listens on a Unix socket inside DIR and on 127.0.0.1 at a free
# port; local socket logins are trusted (the script's own set-up), loopback
# logins need the password of the role "frtgn", which owns the database
# "frtgn". Typical use:
#
#   export FRTGN_PG_URI=$(scripts/pg_test_server.sh start)
#   ./build/frtgn_tests --gtest_filter='Postgres*'
#   scripts/pg_test_server.sh stop
#
# Run as root, the server runs as the user "postgres" (or "nobody" when that
# user is missing), since PostgreSQL refuses to run as root. The binaries are
# taken from PG_BINDIR, else /usr/lib/postgresql/15/bin, else the newest
# /usr/lib/postgresql/*/bin, else the PATH.
set -euo pipefail

LAST_FILE="${TMPDIR:-/tmp}/frtgn-pg-test.last"

die() { echo "pg_test_server: $*" >&2; exit 1; }

find_bindir() {
    if [[ -n "${PG_BINDIR:-}" ]]; then echo "$PG_BINDIR"; return; fi
    if [[ -x /usr/lib/postgresql/15/bin/initdb ]]; then echo /usr/lib/postgresql/15/bin; return; fi
    local d
    d=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
    if [[ -n "$d" && -x "$d/initdb" ]]; then echo "$d"; return; fi
    local initdb
    initdb=$(command -v initdb || true)
    [[ -n "$initdb" ]] || die "initdb not found (apt-get install postgresql, or set PG_BINDIR)"
    dirname "$initdb"
}

# The account the server runs under and a way to run a command as it.
server_user() {
    if [[ $(id -u) -ne 0 ]]; then id -un; return; fi
    if id postgres >/dev/null 2>&1; then echo postgres; return; fi
    echo nobody
}

as_server_user() {
    local user=$1; shift
    if [[ $(id -u) -ne 0 ]]; then
        "$@"
    elif command -v runuser >/dev/null 2>&1; then
        runuser -u "$user" -- "$@"
    else
        su -s /bin/sh "$user" -c "$(printf '%q ' "$@")"
    fi
}

port_in_use() {
    (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

resolve_dir() {
    local dir=${1:-}
    if [[ -z "$dir" ]]; then
        [[ -f "$LAST_FILE" ]] || die "no server started (give its folder)"
        dir=$(cat "$LAST_FILE")
    fi
    [[ -d "$dir" ]] || die "no such folder: $dir"
    echo "$dir"
}

cmd_start() {
    local bindir user dir
    bindir=$(find_bindir)
    user=$(server_user)
    if [[ -n "${1:-}" ]]; then
        dir=$1
        [[ ! -e "$dir/data" ]] || die "$dir already holds a cluster"
        mkdir -p "$dir"
    else
        dir=$(mktemp -d "${TMPDIR:-/tmp}/frtgn-pg.XXXXXX")
    fi
    dir=$(cd "$dir" && pwd)
    mkdir -p "$dir/sock"
    # The server account must reach the folder; the folder stays private otherwise.
    chmod 0755 "$dir"
    if [[ $(id -u) -eq 0 ]]; then chown "$user" "$dir" "$dir/sock"; fi

    local password
    password=$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')
    # The superuser has no password: it logs in over the socket only (trust).
    as_server_user "$user" "$bindir/initdb" -D "$dir/data" -U postgres --encoding=UTF8 --locale=C \
        --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1 \
        || { cat "$dir/initdb.log" >&2; die "initdb failed"; }

    local port started=0 attempt
    for attempt in $(seq 1 20); do
        port=$(( 20000 + (RANDOM * 32768 + RANDOM) % 40000 ))
        port_in_use "$port" && continue
        cat >"$dir/data/postgresql.auto.conf" <<EOF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$dir/sock'
max_connections = 100
fsync = off
synchronous_commit = off
full_page_writes = off
EOF
        if as_server_user "$user" "$bindir/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start \
            >/dev/null 2>&1; then
            started=1
            break
        fi
    done
    [[ $started -eq 1 ]] || { tail -n 20 "$dir/server.log" >&2 || true; die "the server did not start"; }

    "$bindir/psql" -X -q -v ON_ERROR_STOP=1 -h "$dir/sock" -p "$port" -U postgres -d postgres >/dev/null <<EOF
CREATE ROLE frtgn LOGIN PASSWORD '$password';
CREATE DATABASE frtgn OWNER frtgn;
EOF
    local uri="postgresql://frtgn:$password@127.0.0.1:$port/frtgn"
    (umask 077 && echo "$uri" >"$dir/uri")
    echo "$user" >"$dir/user"
    echo "$bindir" >"$dir/bindir"
    echo "$dir" >"$LAST_FILE"
    echo "pg_test_server: running in $dir (stop with: $0 stop $dir)" >&2
    echo "$uri"
}

cmd_stop() {
    local dir bindir user
    dir=$(resolve_dir "${1:-}")
    [[ -d "$dir/data" ]] || die "$dir holds no cluster"
    bindir=$(cat "$dir/bindir" 2>/dev/null || find_bindir)
    user=$(cat "$dir/user" 2>/dev/null || server_user)
    if [[ -f "$dir/data/postmaster.pid" ]]; then
        as_server_user "$user" "$bindir/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop >/dev/null 2>&1 \
            || die "the server in $dir did not stop"
    fi
    rm -rf "$dir"
    if [[ -f "$LAST_FILE" && $(cat "$LAST_FILE") == "$dir" ]]; then rm -f "$LAST_FILE"; fi
    echo "pg_test_server: stopped and removed $dir" >&2
}

cmd_uri() {
    local dir
    dir=$(resolve_dir "${1:-}")
    cat "$dir/uri"
}

case "${1:-}" in
    start) shift; cmd_start "$@" ;;
    stop) shift; cmd_stop "$@" ;;
    uri) shift; cmd_uri "$@" ;;
    *) echo "usage: $0 start [DIR] | stop [DIR] | uri [DIR]" >&2; exit 2 ;;
esac

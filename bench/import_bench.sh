#!/usr/bin/env bash
# The benchmark of frtgn import: makes the synthetic company of N employees
# (default 100000, seed 1), exports its EMP, HSL and LIQ as CSV files, and
# imports each into an empty database, on SQLite and on a throwaway
# PostgreSQL server (scripts/pg_test_server.sh, started and stopped here).
# One line a table and engine:
#
#   engine  table  rows  file MB  wall s  peak RSS MB
#
#   bench/import_bench.sh          100000 employees
#   bench/import_bench.sh 20000    another size
#
# Settings (environment): BENCH_SEED (default 1); BENCH_BUILD, the build
# folder (default <repo>/build-bench, configured Release when new); FRTGN,
# a binary to measure instead; BENCH_PG=0 leaves PostgreSQL out. Times and
# memory from /usr/bin/time -v (Debian package "time").
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
n="${1:-100000}"
seed="${BENCH_SEED:-1}"
build="${BENCH_BUILD:-$root/build-bench}"
die() { echo "import_bench: $*" >&2; exit 2; }
[[ "$n" =~ ^[1-9][0-9]*$ ]] || die "the size is a number of employees, got '$n'"
[ -x /usr/bin/time ] || die "/usr/bin/time is missing (apt-get install time)"
if [ -z "${FRTGN:-}" ]; then
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build" -j"$(nproc)" --target frtgn >/dev/null
    frtgn="$build/frtgn"
else
    frtgn="$FRTGN"
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/frtgn-import-bench-XXXXXX")"
pgdir=""
cleanup() {
    [ -z "$pgdir" ] || "$root/scripts/pg_test_server.sh" stop "$pgdir" >/dev/null 2>&1 || rm -rf "$pgdir"
    rm -rf "$work"
}
trap cleanup EXIT

"$frtgn" demo --db "$work/company.db" --employees "$n" --seed "$seed" >/dev/null
tables=(EMP HSL LIQ)
for t in "${tables[@]}"; do "$frtgn" export --db "$work/company.db" --table "$t" >"$work/$t.csv"; done

field() { sed -n "s/^[[:space:]]*$1: //p" "$2" | head -n 1; }
seconds() { awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }' <<<"$1"; }
# Imports every table into `db`, one line each.
import_all() {
    local engine=$1 db=$2
    for t in "${tables[@]}"; do
        /usr/bin/time -v -o "$work/$t.time" "$frtgn" import --db "$db" --table "$t" "$work/$t.csv" \
            >"$work/$t.out" 2>"$work/$t.err" || { cat "$work/$t.err" >&2; die "import of $t on $engine failed"; }
        printf '%-11s %-5s %9s %8s %7s %11s\n' "$engine" "$t" "$(sed -n 's/^imported \([0-9]*\) .*/\1/p' "$work/$t.out")" \
            "$(awk '{ printf "%.1f", $1 / 1048576 }' <<<"$(stat -c %s "$work/$t.csv")")" \
            "$(seconds "$(field 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/$t.time")")" \
            "$(awk '{ printf "%.1f", $1 / 1024 }' <<<"$(field 'Maximum resident set size (kbytes)' "$work/$t.time")")"
    done
}

echo "frtgn import of the company of $n employees (seed $seed):"
printf '%-11s %-5s %9s %8s %7s %11s\n' engine table rows "file MB" "wall s" "peak RSS MB"
"$frtgn" init --db "$work/empty.db" >/dev/null
import_all sqlite "$work/empty.db"
if [ "${BENCH_PG:-1}" = 1 ]; then
    # a folder of its own: the server's account must reach it
    pgdir="$(mktemp -d "${TMPDIR:-/tmp}/frtgn-import-bench-pg-XXXXXX")"
    uri="$("$root/scripts/pg_test_server.sh" start "$pgdir" 2>"$work/pg-start.err")" ||
        { cat "$work/pg-start.err" >&2; die "the PostgreSQL server did not start"; }
    "$frtgn" init --db "$uri" >/dev/null
    import_all postgresql "$uri"
fi

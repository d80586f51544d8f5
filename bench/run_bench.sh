#!/usr/bin/env bash
# The speed benchmark of frtgn: builds frtgn (Release) when needed, makes
# synthetic companies with `frtgn demo --employees N --seed S`, runs the
# retroactive generation on each headless, and prints one line per size:
#
#   employees  concepts evaluated  novelties  wall s  user s  peak RSS MB  statements per employee
#
# then the ratio of the largest run to the one ten times smaller (the cost
# must grow linearly with the payroll) and the targets; then explain of one
# employee, a run of an --employee list of a tenth of the largest company, a
# --debug run and a desktop run printed to a PDF, each with wall, user and
# peak memory and its ratio or target. The same companies
# (the same seed) are then made in a throwaway PostgreSQL server
# (scripts/pg_test_server.sh, started and stopped by the script) and run
# there, one line per size beside SQLite's with the ratio of the two.
#
#   bench/run_bench.sh                 sizes 1000 10000 100000, seed 1
#   bench/run_bench.sh 2000 20000      other sizes
#   bench/run_bench.sh --baseline REV [SIZES]
#                                      both this tree and revision REV, built
#                                      side by side, on the same companies:
#                                      medians, ratios, targets, spread
#                                      (bench/baseline_bench.sh)
#
# Settings (environment):
#   BENCH_SEED     seed of the synthetic companies (default 1)
#   BENCH_RUNS     runs per size, each on a fresh copy of the company; the
#                  fastest is reported (default 2)
#   BENCH_BUILD    build folder (default <repo>/build-bench); configured
#                  Release when it has no CMakeCache.txt yet
#   BENCH_DIR      folder for the databases and outputs (default: a new
#                  temporary folder, removed at the end unless BENCH_KEEP=1)
#   FRTGN          an frtgn binary to measure instead of building one
#   BENCH_PG       0: SQLite only (default 1 when PostgreSQL's programs are
#                  installed)
#   BENCH_PG_MAX   the largest size also run on PostgreSQL (default 10000)
#   BENCH_EXTRAS   0: leave out explain, the --employee list, the --debug
#                  run and the desktop report (default 1)
#
# Times and memory come from /usr/bin/time -v (Debian package "time"); the
# statement and concept counts from the run itself (FRTGN_STATS=1).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ "${1:-}" = --baseline ]; then
    shift
    exec "$here/baseline_bench.sh" "$@"
fi
root="$(cd "$here/.." && pwd)"
seed="${BENCH_SEED:-1}"
runs="${BENCH_RUNS:-2}"
build="${BENCH_BUILD:-$root/build-bench}"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)

die() { echo "run_bench: $*" >&2; exit 2; }
[ -x /usr/bin/time ] || die "/usr/bin/time is missing (apt-get install time)"
for n in "${sizes[@]}"; do
    [[ "$n" =~ ^[1-9][0-9]*$ ]] || die "a size is a number of employees, got '$n'"
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || die "BENCH_RUNS is a number of runs, got '$runs'"

if [ -n "${FRTGN:-}" ]; then
    frtgn="$FRTGN"
    [ -x "$frtgn" ] || die "FRTGN='$frtgn' is not an executable"
else
    if [ ! -f "$build/CMakeCache.txt" ]; then
        echo "configuring $build (Release)" >&2
        cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
    fi
    build_type="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")"
    [ "$build_type" = "Release" ] || echo "run_bench: warning: $build is a '$build_type' build, not Release" >&2
    cmake --build "$build" --target frtgn -j"$(nproc)" >"$build/bench-build.log" 2>&1 ||
        { tail -n 30 "$build/bench-build.log" >&2; die "the build failed (cmake --build $build)"; }
    frtgn="$build/frtgn"
fi

if [ -n "${BENCH_DIR:-}" ]; then
    work="$BENCH_DIR"
    mkdir -p "$work"
else
    work="$(mktemp -d "${TMPDIR:-/tmp}/frtgn-bench-XXXXXX")"
    [ "${BENCH_KEEP:-0}" = 1 ] || trap 'rm -rf "$work"' EXIT
fi

# One field of /usr/bin/time -v output.
field() { sed -n "s/^[[:space:]]*$1: //p" "$2" | head -n 1; }
# "h:mm:ss" or "m:ss.ss" as seconds.
seconds() { awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }' <<<"$1"; }
# One count of the "frtgn stats:" line.
count_of() { sed -n 's/^frtgn stats: .*\b'"$1"'=\([0-9]*\).*/\1/p' "$2" | head -n 1; }

echo "frtgn benchmark: $(uname -m), $(nproc) cores, seed $seed, best of $runs runs$(sqlite3 --version 2>/dev/null | cut -d' ' -f1 | sed 's/^/, SQLite /')"
echo "binary: $frtgn"
printf '%10s %10s %10s %9s %9s %9s %9s %9s\n' employees concepts novelties "wall s" "user s" "RSS MB" "stmt/emp" "demo s"

# One headless run of `process` on a fresh copy of the company; its
# /usr/bin/time -v report, stdout and stderr go to $work/$2.{time,out,err}.
run_once() {
    local n=$1 tag=$2 process=$3 klass=$4
    cp "$work/company-$n.db" "$work/run.db"
    rm -f "$work/run.db-wal" "$work/run.db-shm"
    FRTGN_STATS=1 /usr/bin/time -v -o "$work/$tag.time" "$frtgn" run --db "$work/run.db" --process "$process" \
        --payroll-type 01 --payroll-class "$klass" --year 2024 --month 04 --period 01 --headless --quiet \
        --user bench --app-path "$work" >"$work/$tag.out" 2>"$work/$tag.err" ||
        { cat "$work/$tag.err" >&2; die "frtgn run of $process failed for $n employees"; }
}
wall_of() { seconds "$(field 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/$1.time")"; }
rss_of() { awk '{ printf "%.1f", $1 / 1024 }' <<<"$(field 'Maximum resident set size (kbytes)' "$work/$1.time")"; }

declare -A wall user rss
for n in "${sizes[@]}"; do
    db="$work/company-$n.db"
    rm -f "$db" "$db-wal" "$db-shm"
    /usr/bin/time -v -o "$work/demo-$n.time" "$frtgn" demo --db "$db" --employees "$n" --seed "$seed" \
        >"$work/demo-$n.out" 2>"$work/demo-$n.err" || { cat "$work/demo-$n.err" >&2; die "frtgn demo failed for $n"; }
    demo_s="$(wall_of "demo-$n")"

    # The best of $runs runs: the machine's other work only ever adds time.
    best=""
    for r in $(seq 1 "$runs"); do
        run_once "$n" "run-$n-$r" RET1 01
        if [ -z "$best" ] || awk -v a="$(wall_of "run-$n-$r")" -v b="$(wall_of "$best")" 'BEGIN { exit !(a < b) }'; then
            best="run-$n-$r"
        fi
    done

    novelties="$(sed -n 's/^completed: \([0-9]*\) novelties.*/\1/p' "$work/$best.out")"
    concepts="$(count_of concepts "$work/$best.err")"
    statements="$(count_of statements "$work/$best.err")"
    wall[$n]="$(wall_of "$best")"
    user[$n]="$(field 'User time (seconds)' "$work/$best.time")"
    rss[$n]="$(awk '{ printf "%.1f", $1 / 1024 }' <<<"$(field 'Maximum resident set size (kbytes)' "$work/$best.time")")"
    per="$(awk -v s="$statements" -v n="$n" 'BEGIN { printf "%.1f", s / n }')"
    printf '%10s %10s %10s %9s %9s %9s %9s %9s\n' "$n" "$concepts" "$novelties" "${wall[$n]}" "${user[$n]}" \
        "${rss[$n]}" "$per" "$demo_s"
    echo "  statements by kind: $(sed -n 's/^frtgn stats: concepts=[0-9]* //p' "$work/$best.err")" >&2

    # The teachers of the same company (paid by subject or by attended
    # hour, process RET4): the hours-based path, for the record.
    run_once "$n" "hours-$n" RET4 02
    teachers="$(count_of concepts "$work/hours-$n.err")"
    echo "  hour-paid teachers (RET4): $(sed -n 's/^completed: \([0-9]*\) novelties.*/\1/p' "$work/hours-$n.out")" \
         "novelties in $(wall_of "hours-$n") s, $(awk -v s="$(count_of statements "$work/hours-$n.err")" \
         -v t="$teachers" 'BEGIN { printf "%.1f", (t > 0 ? s / t : 0) }') statements per concept evaluated" >&2
done
rm -f "$work/run.db" "$work/run.db-wal" "$work/run.db-shm"

# The largest size against the one ten times smaller, when both were run.
largest="${sizes[-1]}"
smaller=$((largest / 10))
if [ -n "${wall[$smaller]:-}" ]; then
    ratio_wall="$(awk -v a="${wall[$largest]}" -v b="${wall[$smaller]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
    ratio_user="$(awk -v a="${user[$largest]}" -v b="${user[$smaller]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
    echo "ratio $largest / $smaller: wall ${ratio_wall}x, user ${ratio_user}x"
fi
if [ -n "${wall[100000]:-}" ]; then
    verdict() { if awk -v v="$1" -v t="$2" 'BEGIN { exit !(v <= t) }'; then echo met; else echo MISSED; fi; }
    line="targets for 100000 employees: wall ${wall[100000]} s <= 15 $(verdict "${wall[100000]}" 15)"
    line+=", peak ${rss[100000]} MB < 100 $(verdict "${rss[100000]}" 100)"
    [ -z "${ratio_wall:-}" ] || line+=", ratio to 10000 ${ratio_wall} <= 11 $(verdict "$ratio_wall" 11)"
    echo "$line"
fi

# ---- one employee, a list, a traced run and the desktop report (SQLite) ----
# explain of one employee (the last in surname order) of the largest company
# against 1 s; a list of a tenth of the largest company's employees (every
# tenth in surname order: 10,000 of 100,000) against a whole run of the
# company of that size; a --debug run of the company of 10,000 (else the
# smallest) against its plain run; a desktop run of the largest company
# printed to a PDF file, whose peak must stay under 200 MB. Each on a fresh
# copy of the company; BENCH_EXTRAS=0 leaves them out. Needs the sqlite3
# program (Debian package "sqlite3") for the employees' codes.
xverdict() { if awk -v v="$1" -v t="$2" 'BEGIN { exit !(v <= t) }'; then echo met; else echo MISSED; fi; }
xratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
xuser() { field 'User time (seconds)' "$work/$1.time"; }
# One frtgn command on a fresh copy of the company of $2 employees, timed as $1.
xtimed() {
    local tag=$1 n=$2
    shift 2
    cp "$work/company-$n.db" "$work/run.db"
    rm -f "$work/run.db-wal" "$work/run.db-shm"
    /usr/bin/time -v -o "$work/$tag.time" "$frtgn" "$@" --db "$work/run.db" --process RET1 --payroll-type 01 \
        --payroll-class 01 --year 2024 --month 04 --period 01 --user bench --app-path "$work" \
        >"$work/$tag.out" 2>"$work/$tag.err" || { cat "$work/$tag.err" >&2; die "frtgn $1 ($tag) failed"; }
}
xline() { printf '%-44s %9s %9s %9s  %s\n' "$1" "$(wall_of "$2")" "$(xuser "$2")" "$(rss_of "$2")" "$3"; }
if [ "${BENCH_EXTRAS:-1}" = 1 ] && command -v sqlite3 >/dev/null 2>&1; then
    echo "one employee, a list, a traced run, the desktop report:"
    printf '%-44s %9s %9s %9s  %s\n' "" "wall s" "user s" "RSS MB" "against"
    codes() { sqlite3 "$work/company-$1.db" "SELECT EMPLEADO FROM EMP WHERE TIPO_NOM || CLASE_NOM = '0101' AND ESTADO = ' ' ORDER BY APELLIDO, rowid"; }

    last="$(codes "$largest" | tail -n 1)"
    xtimed "explain-$largest" "$largest" explain --employee "$last"
    xline "explain of one employee of $largest" "explain-$largest" \
        "<= 1 s $(xverdict "$(wall_of "explain-$largest")" 1); whole run ${wall[$largest]} s"

    tenth=$((largest / 10))
    mapfile -t listed < <(codes "$largest" | awk 'NR % 10 == 0')
    if [ "${#listed[@]}" -gt 0 ]; then
        args=()
        for e in "${listed[@]}"; do args+=(--employee "$e"); done
        xtimed "list-$largest" "$largest" run --headless --quiet "${args[@]}"
        against="no run of $tenth employees to compare with"
        if [ -n "${wall[$tenth]:-}" ]; then
            r="$(xratio "$(wall_of "list-$largest")" "${wall[$tenth]}")"
            against="${r}x the run of $tenth employees (${wall[$tenth]} s) <= 1.5 $(xverdict "$r" 1.5)"
        fi
        xline "list of ${#listed[@]} of $largest (--employee)" "list-$largest" "$against"
    fi

    traced=10000
    [ -n "${wall[$traced]:-}" ] || traced="${sizes[0]}"
    xtimed "plain-$traced" "$traced" run --headless --quiet
    xtimed "debug-$traced" "$traced" run --headless --quiet --debug
    xline "run of $traced" "plain-$traced" ""
    r="$(xratio "$(wall_of "debug-$traced")" "$(wall_of "plain-$traced")")"
    ru="$(xratio "$(xuser "debug-$traced")" "$(xuser "plain-$traced")")"
    xline "--debug run of $traced" "debug-$traced" "wall ${r}x, user ${ru}x the plain run <= 1.3 $(xverdict "$r" 1.3)"

    xtimed "desktop-$largest" "$largest" run --destination Disco --file "$work/report-$largest.pdf" --print --quiet
    xline "desktop run of $largest to a PDF" "desktop-$largest" \
        "peak <= 200 MB $(xverdict "$(rss_of "desktop-$largest")" 200); whole run ${wall[$largest]} s"
    rm -f "$work/run.db" "$work/run.db-wal" "$work/run.db-shm" "$work/report-$largest.pdf"
fi

# ---- PostgreSQL, the same companies ----
pg_max="${BENCH_PG_MAX:-10000}"
pg_sizes=()
for n in "${sizes[@]}"; do [ "$n" -le "$pg_max" ] && pg_sizes+=("$n"); done
pg_wanted="${BENCH_PG:-}"
if [ -z "$pg_wanted" ]; then
    if command -v initdb >/dev/null 2>&1 || ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then pg_wanted=1; else pg_wanted=0; fi
fi
if [ "$pg_wanted" = 1 ] && [ ${#pg_sizes[@]} -gt 0 ]; then
    # a folder of its own: the server's account must reach it
    pgdir="$(mktemp -d "${TMPDIR:-/tmp}/frtgn-bench-pg-XXXXXX")"
    uri="$("$root/scripts/pg_test_server.sh" start "$pgdir" 2>"$work/pg-start.err")" ||
        { cat "$work/pg-start.err" >&2; die "the PostgreSQL server did not start"; }
    trap '"$root/scripts/pg_test_server.sh" stop "$pgdir" >/dev/null 2>&1 || rm -rf "$pgdir"; [ "${BENCH_KEEP:-0}" = 1 ] || rm -rf "$work"' EXIT
    psql_bin="$(cat "$pgdir/bindir")/psql"
    [ -x "$psql_bin" ] || psql_bin=psql
    sql() { "$psql_bin" -X -q -v ON_ERROR_STOP=1 "$uri" -c "SET client_min_messages = warning; $1" >/dev/null; }

    # One run on the company of schema c$n, its outputs emptied first (a
    # run changes nothing else), as a fresh copy of the file is for SQLite.
    pg_run_once() {
        local n=$1 tag=$2
        sql "SET search_path = c$n; TRUNCATE NVN, RNV, RRU, RUN"
        FRTGN_STATS=1 /usr/bin/time -v -o "$work/$tag.time" "$frtgn" run --db "$uri?options=-c%20search_path%3Dc$n" \
            --process RET1 --payroll-type 01 --payroll-class 01 --year 2024 --month 04 --period 01 --headless --quiet \
            --user bench --app-path "$work" >"$work/$tag.out" 2>"$work/$tag.err" ||
            { cat "$work/$tag.err" >&2; die "frtgn run on PostgreSQL failed for $n employees"; }
    }

    echo "PostgreSQL $("$psql_bin" -X -At "$uri" -c "SHOW server_version" 2>/dev/null), the same companies:"
    printf '%10s %10s %9s %9s %9s %11s %9s\n' employees novelties "wall s" "user s" "RSS MB" "SQLite s" "ratio"
    for n in "${pg_sizes[@]}"; do
        sql "DROP SCHEMA IF EXISTS c$n CASCADE; CREATE SCHEMA c$n"
        "$frtgn" demo --db "$uri?options=-c%20search_path%3Dc$n" --employees "$n" --seed "$seed" \
            >"$work/pg-demo-$n.out" 2>"$work/pg-demo-$n.err" || { cat "$work/pg-demo-$n.err" >&2; die "frtgn demo failed on PostgreSQL for $n"; }
        best=""
        for r in $(seq 1 "$runs"); do
            pg_run_once "$n" "pg-$n-$r"
            if [ -z "$best" ] || awk -v a="$(wall_of "pg-$n-$r")" -v b="$(wall_of "$best")" 'BEGIN { exit !(a < b) }'; then
                best="pg-$n-$r"
            fi
        done
        pg_wall="$(wall_of "$best")"
        ratio="$(awk -v a="$pg_wall" -v b="${wall[$n]}" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
        printf '%10s %10s %9s %9s %9s %11s %9s\n' "$n" "$(sed -n 's/^completed: \([0-9]*\) novelties.*/\1/p' "$work/$best.out")" \
            "$pg_wall" "$(field 'User time (seconds)' "$work/$best.time")" "$(rss_of "$best")" "${wall[$n]}" "${ratio}x"
        [ "$(sed -n 's/^completed: //p' "$work/$best.out")" = "$(sed -n 's/^completed: //p' "$work/run-$n-1.out")" ] ||
            echo "  the PostgreSQL run's summary differs from SQLite's" >&2
        if [ "$n" = 10000 ]; then
            pg_verdict=met
            awk -v v="$ratio" 'BEGIN { exit !(v <= 2.0) }' || pg_verdict=MISSED
            echo "target for 10000 employees: PostgreSQL ${ratio}x SQLite <= 2.0 $pg_verdict"
        fi
    done
fi

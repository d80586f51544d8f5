#!/usr/bin/env bash
# The speed benchmark against a baseline build (bench/run_bench.sh --baseline
# REV runs this script): builds revision REV beside the working tree (its
# files by `git archive`, in a folder and build folder of its own, Release
# like the working tree's bench build), makes the benchmark companies once
# with the working tree's `frtgn demo --employees N --seed S`, and runs both
# builds on fresh copies of the same company, interleaved (landed, baseline,
# landed, ...), BENCH_RUNS times each. Each row prints the landed build's
# median, the baseline's, their ratio, the target and the spread of each
# side ((max - min) / median of its runs):
#
#   bench/run_bench.sh --baseline 255f00f                 sizes 10000 20000
#   bench/run_bench.sh --baseline 255f00f 10000 100000    other sizes
#
# Rows: per size a headless run of process RET1 on SQLite (wall, user, peak
# memory); per size up to BENCH_PG_MAX the same company in a throwaway
# PostgreSQL server (wall, and its ratio to SQLite's); on the largest size
# `frtgn undo` of a run, its novelties as CSV, explain of one employee, a run of an --employee
# list of a tenth of the payroll, the web host's approval of a dry run
# (bench/approval_bench.py), a desktop run printed to a PDF; a --debug
# run of 10000 employees (else the smallest size) against its plain run.
#
# Settings (environment): BENCH_SEED (1), BENCH_RUNS (3), BENCH_PG (1 when
# PostgreSQL's programs are installed), BENCH_PG_MAX (10000), BENCH_EXTRAS
# (1), BENCH_BUILD (the working tree's build, <repo>/build-bench), FRTGN
# (a binary to measure as the landed one instead of building the tree),
# BENCH_BASE_DIR (where REV is built; default a temporary folder kept
# between runs: ${TMPDIR:-/tmp}/frtgn-baseline-REV), BENCH_DIR, BENCH_KEEP.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
die() { echo "run_bench: $*" >&2; exit 2; }

rev="${1:-}"
[ -n "$rev" ] || die "--baseline needs a revision (a commit, tag or branch)"
shift
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10000 20000)
for n in "${sizes[@]}"; do [[ "$n" =~ ^[1-9][0-9]*$ ]] || die "a size is a number of employees, got '$n'"; done
seed="${BENCH_SEED:-1}"
runs="${BENCH_RUNS:-3}"
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || die "BENCH_RUNS is a number of runs, got '$runs'"
[ -x /usr/bin/time ] || die "/usr/bin/time is missing (apt-get install time)"
commit="$(git -C "$root" rev-parse --verify --quiet "$rev^{commit}")" || die "'$rev' is not a revision of $root"
short="${commit:0:9}"

# ---- the two builds ----
build_release() {  # source folder, build folder, what
    local src=$1 out=$2
    if [ ! -f "$out/CMakeCache.txt" ]; then
        echo "configuring $out (Release, $3)" >&2
        cmake -S "$src" -B "$out" -DCMAKE_BUILD_TYPE=Release ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
    fi
    cmake --build "$out" --target frtgn -j"${BENCH_JOBS:-8}" >"$out/bench-build.log" 2>&1 ||
        { tail -n 30 "$out/bench-build.log" >&2; die "the build of $3 failed (cmake --build $out)"; }
}
if [ -n "${FRTGN:-}" ]; then
    [ -x "$FRTGN" ] || die "FRTGN='$FRTGN' is not an executable"
    landed="$FRTGN"
else
    landed_build="${BENCH_BUILD:-$root/build-bench}"
    build_release "$root" "$landed_build" "the working tree"
    landed="$landed_build/frtgn"
fi
base_dir="${BENCH_BASE_DIR:-${TMPDIR:-/tmp}/frtgn-baseline-$short}"
if [ ! -f "$base_dir/src/CMakeLists.txt" ]; then
    mkdir -p "$base_dir/src"
    git -C "$root" archive "$commit" | tar -x -C "$base_dir/src"
fi
build_release "$base_dir/src" "$base_dir/build" "$short"
baseline="$base_dir/build/frtgn"

if [ -n "${BENCH_DIR:-}" ]; then
    work="$BENCH_DIR"
    mkdir -p "$work"
else
    work="$(mktemp -d "${TMPDIR:-/tmp}/frtgn-bench-XXXXXX")"
fi
pgdir=""
cleanup() {
    [ -z "$pgdir" ] || "$root/scripts/pg_test_server.sh" stop "$pgdir" >/dev/null 2>&1 || rm -rf "$pgdir"
    [ "${BENCH_KEEP:-0}" = 1 ] || [ -n "${BENCH_DIR:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# ---- measuring ----
field() { sed -n "s/^[[:space:]]*$1: //p" "$2" | head -n 1; }
seconds() { awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }' <<<"$1"; }
wall_of() { seconds "$(field 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$1")"; }
user_of() { field 'User time (seconds)' "$1"; }
rss_of() { awk '{ printf "%.1f", $1 / 1024 }' <<<"$(field 'Maximum resident set size (kbytes)' "$1")"; }
median() { tr ' ' '\n' <<<"$*" | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
spread() { tr ' ' '\n' <<<"$*" | sort -g | awk '{ v[NR] = $1 } END { m = (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2); printf "%.0f%%", (m > 0 ? 100 * (v[NR] - v[1]) / m : 0) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
meets() { if awk -v v="$1" -v t="$2" 'BEGIN { exit !(v <= t) }'; then echo met; else echo MISSED; fi; }

period=(--process RET1 --payroll-type 01 --payroll-class 01 --year 2024 --month 04 --period 01 --user bench)
# fresh COPY of company N as $work/run-<build>.db, with its companion file
# of the web host's users (DB-web) when the company has one
fresh() {
    cp "$work/company-$1.db" "$work/run-$2.db"
    rm -f "$work/run-$2.db-wal" "$work/run-$2.db-shm" "$work/run-$2.db-web" "$work/run-$2.db-web-wal" "$work/run-$2.db-web-shm"
    [ ! -f "$work/company-$1.db-web" ] || cp "$work/company-$1.db-web" "$work/run-$2.db-web"
    # an older baseline refuses a company without the tables it adds itself
    # (USR, before the web host's users moved to their own file): its init
    # adds them, untimed
    [ "$2" != B ] || "$baseline" init --db "$work/run-$2.db" >/dev/null 2>&1 || true
}

# The figures of one case, both builds, interleaved: `measured TAG CMD...`
# runs `CMD BUILD BINARY OUTPUT-PREFIX` BENCH_RUNS times per build; CMD
# leaves /usr/bin/time -v output in PREFIX.time. Sets L_* and B_* to the
# lists of wall, user and peak figures.
measured() {
    local tag=$1
    shift
    L_wall="" L_user="" L_rss="" B_wall="" B_user="" B_rss=""
    local sides="L B"
    [ "${LANDED_ONLY:-0}" = 0 ] || sides=L
    for r in $(seq 1 "$runs"); do
        for side in $sides; do
            local bin="$landed"
            [ $side = L ] || bin="$baseline"
            local out="$work/$tag-$side-$r"
            "$@" "$side" "$bin" "$out"
            eval "${side}_wall+=\" \$(wall_of \"\$out.time\")\""
            eval "${side}_user+=\" \$(user_of \"\$out.time\")\""
            eval "${side}_rss+=\" \$(rss_of \"\$out.time\")\""
        done
    done
}

printf '%-40s %10s %10s %7s  %-26s %s\n' "" landed "$short" ratio target "spread landed/baseline"
row() {  # name, metric (wall user rss), target text or "", unit
    local name=$1 metric=$2 target=$3 unit=$4
    local l b
    eval "l=\$L_$metric; b=\$B_$metric"
    local ml mb="-"
    ml="$(median $l)"
    [ -z "$b" ] || mb="$(median $b)"
    local t="$target"
    case "$target" in
        ratio*) [ -z "$b" ] || t="$target $(meets "$(ratio "$ml" "$mb")" "${target#ratio <= }")" ;;
        "<="*) t="$target $unit $(meets "$ml" "${target#<= }")" ;;
        "<"*) t="$target $unit $(meets "$ml" "${target#< }")" ;;
    esac
    local r="-" sb="-"
    [ -z "$b" ] || { r="$(ratio "$ml" "$mb")x"; sb="$(spread $b)"; }
    printf '%-40s %10s %10s %7s  %-26s %s / %s\n' "$name ($unit)" "$ml" "$mb" "$r" "$t" "$(spread $l)" "$sb"
}

# ---- the companies, made once by the working tree's build ----
for n in "${sizes[@]}"; do
    db="$work/company-$n.db"
    [ -f "$db" ] && continue
    "$landed" demo --db "$db" --employees "$n" --seed "$seed" >"$work/demo-$n.out" 2>&1 ||
        { cat "$work/demo-$n.out" >&2; die "frtgn demo failed for $n"; }
done
echo "frtgn against $short: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg), seed $seed, medians of $runs runs each, interleaved$(sqlite3 --version 2>/dev/null | cut -d' ' -f1 | sed 's/^/, SQLite /')"

run_sqlite() {  # N, then side, binary, prefix
    local n=$1 side=$2 bin=$3 out=$4
    fresh "$n" "$side"
    /usr/bin/time -v -o "$out.time" "$bin" run --db "$work/run-$side.db" "${period[@]}" --headless --quiet \
        --app-path "$work" >"$out.out" 2>"$out.err" || { cat "$out.err" >&2; die "frtgn run failed ($out)"; }
}
# The floor (bench/floor.cpp): every row the run reads read once with
# prepared statements, the landed run's novelties and register rows added in
# one transaction; its median is printed under each SQLite run with the
# ratio of both builds to it.
floor_bin="$work/floor"
c++ -O2 -std=c++20 "$here/floor.cpp" -lsqlite3 -o "$floor_bin" || die "the floor program did not build (libsqlite3-dev)"
floor_row() {  # N: after its runs, run-L.db holds the landed build's result
    local n=$1 times="" r
    for r in $(seq 1 "$runs"); do
        cp "$work/company-$n.db" "$work/floor.db"
        rm -f "$work/floor.db-wal" "$work/floor.db-shm"
        times+=" $("$floor_bin" "$work/floor.db" "$work/run-L.db" | awk '{ print $(NF - 1) }')"
    done
    local f
    f="$(median $times)"
    printf '%-40s %10s %10s %7s  %-26s %s\n' "floor of $n, SQLite (wall s)" "$f" - - \
        "landed $(ratio "$2" "$f")x, $short $(ratio "$3" "$f")x" "$(spread $times)"
    floor_wall[$n]="$f"
}
declare -A sqlite_wall sqlite_base_wall floor_wall
for n in "${sizes[@]}"; do
    measured "run-$n" run_sqlite "$n"
    [ "$(sed -n 's/^completed: //p' "$work/run-$n-L-1.out")" = "$(sed -n 's/^completed: //p' "$work/run-$n-B-1.out")" ] ||
        echo "  the run summaries of the two builds differ for $n employees" >&2
    sqlite_wall[$n]="$(median $L_wall)"
    sqlite_base_wall[$n]="$(median $B_wall)"
    row "run of $n, SQLite" user "" "user s"
    # against the round-1 build (255f00f) the target is 0.8x at 100,000
    target=""
    [ "$n" != 100000 ] || target="ratio <= 0.80"
    row "run of $n, SQLite" wall "$target" "wall s"
    target=""
    [ "$n" != 100000 ] || target="< 100"
    row "run of $n, SQLite" rss "$target" "peak MB"
    floor_row "$n" "${sqlite_wall[$n]}" "${sqlite_base_wall[$n]}"
    [ "$n" != 100000 ] || echo "  the landed run of $n is $(ratio "${sqlite_wall[$n]}" "${floor_wall[$n]}")x its floor: <= 2.0 $(meets "$(ratio "${sqlite_wall[$n]}" "${floor_wall[$n]}")" 2.0)"
done

largest="${sizes[-1]}"
if [ "${BENCH_EXTRAS:-1}" = 1 ] && command -v sqlite3 >/dev/null 2>&1; then
    run_undo() {  # N, side, binary, prefix: a run (not timed), its novelties as CSV (in PREFIX-csv.time), then its undo
        local n=$1 side=$2 bin=$3 out=$4
        fresh "$n" "$side"
        "$bin" run --db "$work/run-$side.db" "${period[@]}" --headless --quiet --app-path "$work" >/dev/null 2>"$out.err" ||
            { cat "$out.err" >&2; die "frtgn run failed ($out)"; }
        /usr/bin/time -v -o "$out-csv.time" "$bin" novelties --db "$work/run-$side.db" --run 1 --format csv \
            >"$out.csv" 2>>"$out.err" || { cat "$out.err" >&2; die "frtgn novelties failed ($out)"; }
        /usr/bin/time -v -o "$out.time" "$bin" undo --db "$work/run-$side.db" --run 1 >"$out.out" 2>>"$out.err" ||
            { cat "$out.err" >&2; die "frtgn undo failed ($out)"; }
    }
    # a baseline without `undo` is left out of the row
    undo_alone=0
    "$baseline" --help 2>/dev/null | grep -q "^  undo " || undo_alone=1
    LANDED_ONLY=$undo_alone measured "undo-$largest" run_undo "$largest"
    row "undo of a run of $largest" wall "< 2" "wall s"
    # the novelties of the same runs as CSV, both builds (a baseline
    # without undo has no run to list either)
    L_wall="" B_wall=""
    for r in $(seq 1 "$runs"); do
        L_wall+=" $(wall_of "$work/undo-$largest-L-$r-csv.time")"
        [ "$undo_alone" = 1 ] || B_wall+=" $(wall_of "$work/undo-$largest-B-$r-csv.time")"
    done
    row "novelties --format csv of $largest" wall "ratio <= 1.00" "wall s"
    [ "$undo_alone" = 1 ] || cmp -s "$work/undo-$largest-L-1.csv" "$work/undo-$largest-B-1.csv" ||
        echo "  the novelties CSV of the two builds differ for $largest employees" >&2

    codes() { sqlite3 "$work/company-$1.db" "SELECT EMPLEADO FROM EMP WHERE TIPO_NOM || CLASE_NOM = '0101' AND ESTADO = ' ' ORDER BY APELLIDO, rowid"; }
    last="$(codes "$largest" | tail -n 1)"
    run_cmd() {  # N, then the command's words up to "--", then side, binary, prefix
        local n=$1
        shift
        local words=()
        while [ "$1" != -- ]; do words+=("$1"); shift; done
        shift
        local side=$1 bin=$2 out=$3
        fresh "$n" "$side"
        /usr/bin/time -v -o "$out.time" "$bin" "${words[@]}" --db "$work/run-$side.db" "${period[@]}" --app-path "$work" \
            >"$out.out" 2>"$out.err" || { cat "$out.err" >&2; die "frtgn ${words[0]} failed ($out)"; }
    }
    measured "explain-$largest" run_cmd "$largest" explain --employee "$last" --
    row "explain of one employee of $largest" wall "ratio <= 1.00" "wall s"

    mapfile -t listed < <(codes "$largest" | awk 'NR % 10 == 0')
    if [ "${#listed[@]}" -gt 0 ]; then
        args=()
        for e in "${listed[@]}"; do args+=(--employee "$e"); done
        measured "list-$largest" run_cmd "$largest" run --headless --quiet "${args[@]}" --
        row "list of ${#listed[@]} of $largest" wall "ratio <= 1.10" "wall s"
    fi

    traced=10000
    [ -n "${sqlite_wall[$traced]:-}" ] || traced="${sizes[0]}"
    measured "debug-$traced" run_cmd "$traced" run --headless --quiet --debug --
    row "--debug run of $traced" wall "" "wall s"
    r="$(ratio "$(median $L_wall)" "${sqlite_wall[$traced]}")"
    echo "  the landed --debug run of $traced is ${r}x its plain run: <= 1.3 $(meets "$r" 1.3)"

    # the web host's approval of a dry run (the landed build: seconds from
    # the request to the job's end, bench/approval_bench.py) against the
    # command-line run of the same company
    if command -v python3 >/dev/null 2>&1; then
        approvals=""
        for r in $(seq 1 "$runs"); do
            fresh "$largest" L
            mkdir -p "$work/app-$r"
            line="$(python3 "$here/approval_bench.py" "$landed" "$work/run-L.db" "$work/app-$r")" ||
                die "the approval benchmark failed"
            approvals+=" $(awk '{ print $4 }' <<<"$line")"
        done
        a="$(median $approvals)"
        r="$(ratio "$a" "${sqlite_wall[$largest]}")"
        printf '%-40s %10s %10s %7s  %-26s %s / %s\n' "web approval of a dry run of $largest (wall s)" "$a" - - \
            "<= 1.2x the run: ${r}x $(meets "$r" 1.2)" "$(spread $approvals)" -
    fi

    measured "desktop-$largest" run_cmd "$largest" run --destination Disco --file "$work/report.pdf" --print --quiet --
    row "desktop run of $largest to a PDF" rss "ratio <= 1.10" "peak MB"
    row "desktop run of $largest to a PDF" wall "" "wall s"
fi

# ---- PostgreSQL, the same companies ----
pg_wanted="${BENCH_PG:-}"
if [ -z "$pg_wanted" ]; then
    if command -v initdb >/dev/null 2>&1 || ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1; then pg_wanted=1; else pg_wanted=0; fi
fi
pg_sizes=()
for n in "${sizes[@]}"; do [ "$n" -le "${BENCH_PG_MAX:-10000}" ] && pg_sizes+=("$n"); done
if [ "$pg_wanted" = 1 ] && [ ${#pg_sizes[@]} -gt 0 ]; then
    pgdir="$(mktemp -d "${TMPDIR:-/tmp}/frtgn-bench-pg-XXXXXX")"
    uri="$("$root/scripts/pg_test_server.sh" start "$pgdir" 2>"$work/pg-start.err")" ||
        { cat "$work/pg-start.err" >&2; die "the PostgreSQL server did not start"; }
    psql_bin="$(cat "$pgdir/bindir")/psql"
    [ -x "$psql_bin" ] || psql_bin=psql
    sql() { "$psql_bin" -X -q -v ON_ERROR_STOP=1 "$uri" -c "SET client_min_messages = warning; $1" >/dev/null; }
    run_pg() {  # N, side, binary, prefix: the outputs emptied first, as a fresh copy is for SQLite
        local n=$1 side=$2 bin=$3 out=$4
        sql "SET search_path = c$n; TRUNCATE NVN, RNV, RRU, RUN"
        /usr/bin/time -v -o "$out.time" "$bin" run --db "$uri?options=-c%20search_path%3Dc$n" "${period[@]}" \
            --headless --quiet --app-path "$work" >"$out.out" 2>"$out.err" ||
            { cat "$out.err" >&2; die "frtgn run on PostgreSQL failed ($out)"; }
    }
    for n in "${pg_sizes[@]}"; do
        sql "DROP SCHEMA IF EXISTS c$n CASCADE; CREATE SCHEMA c$n"
        "$landed" demo --db "$uri?options=-c%20search_path%3Dc$n" --employees "$n" --seed "$seed" >"$work/pg-demo-$n.out" 2>&1 ||
            { cat "$work/pg-demo-$n.out" >&2; die "frtgn demo failed on PostgreSQL for $n"; }
        measured "pg-$n" run_pg "$n"
        row "run of $n, PostgreSQL" wall "" "wall s"
        [ "$(sed -n 's/^completed: //p' "$work/pg-$n-L-1.out")" = "$(sed -n 's/^completed: //p' "$work/run-$n-L-1.out")" ] ||
            echo "  the PostgreSQL run's summary differs from SQLite's for $n employees" >&2
        r="$(ratio "$(median $L_wall)" "${sqlite_wall[$n]}")"
        rb="$(ratio "$(median $B_wall)" "${sqlite_base_wall[$n]}")"
        target=""
        [ "$n" != 10000 ] || target=", target <= 2.0 $(meets "$r" 2.0)"
        echo "  PostgreSQL / SQLite wall, $n employees: landed ${r}x, $short ${rb}x$target"
    done
fi

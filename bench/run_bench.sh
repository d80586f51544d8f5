#!/usr/bin/env bash
# The speed benchmark of frtgn: builds frtgn (Release) when needed, makes
# synthetic companies with `frtgn demo --employees N --seed S`, runs the
# retroactive generation on each headless, and prints one line per size:
#
#   employees  concepts evaluated  novelties  wall s  user s  peak RSS MB  statements per employee
#
# then the ratio of the largest run to the one ten times smaller (the cost
# must grow linearly with the payroll) and the targets.
#
#   bench/run_bench.sh                 sizes 1000 10000 100000, seed 1
#   bench/run_bench.sh 2000 20000      other sizes
#
# Settings (environment):
#   BENCH_SEED     seed of the synthetic companies (default 1)
#   BENCH_BUILD    build folder (default <repo>/build-bench); configured
#                  Release when it has no CMakeCache.txt yet
#   BENCH_DIR      folder for the databases and outputs (default: a new
#                  temporary folder, removed at the end unless BENCH_KEEP=1)
#   FRTGN          an frtgn binary to measure instead of building one
#
# Times and memory come from /usr/bin/time -v (Debian package "time"); the
# statement and concept counts from the run itself (FRTGN_STATS=1).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
seed="${BENCH_SEED:-1}"
build="${BENCH_BUILD:-$root/build-bench}"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000)

die() { echo "run_bench: $*" >&2; exit 2; }
[ -x /usr/bin/time ] || die "/usr/bin/time is missing (apt-get install time)"
for n in "${sizes[@]}"; do
    [[ "$n" =~ ^[1-9][0-9]*$ ]] || die "a size is a number of employees, got '$n'"
done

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

echo "frtgn benchmark: $(uname -m), $(nproc) cores, seed $seed, $(sqlite3 --version 2>/dev/null | cut -d' ' -f1 | sed 's/^/SQLite /')"
echo "binary: $frtgn"
printf '%10s %10s %10s %9s %9s %9s %9s %9s\n' employees concepts novelties "wall s" "user s" "RSS MB" "stmt/emp" "demo s"

declare -A wall user rss
for n in "${sizes[@]}"; do
    db="$work/company-$n-$seed.db"
    rm -f "$db" "$db-wal" "$db-shm"
    /usr/bin/time -v -o "$work/demo-$n.time" "$frtgn" demo --db "$db" --employees "$n" --seed "$seed" \
        >"$work/demo-$n.out" 2>"$work/demo-$n.err" || { cat "$work/demo-$n.err" >&2; die "frtgn demo failed for $n"; }
    demo_s="$(seconds "$(field 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/demo-$n.time")")"

    FRTGN_STATS=1 /usr/bin/time -v -o "$work/run-$n.time" "$frtgn" run --db "$db" --process RET1 \
        --payroll-type 01 --payroll-class 01 --year 2024 --month 04 --period 01 --headless --quiet \
        --user bench --app-path "$work" >"$work/run-$n.out" 2>"$work/run-$n.err" ||
        { cat "$work/run-$n.err" >&2; die "frtgn run failed for $n"; }

    novelties="$(sed -n 's/^completed: \([0-9]*\) novelties.*/\1/p' "$work/run-$n.out")"
    concepts="$(count_of concepts "$work/run-$n.err")"
    statements="$(count_of statements "$work/run-$n.err")"
    wall[$n]="$(seconds "$(field 'Elapsed (wall clock) time (h:mm:ss or m:ss)' "$work/run-$n.time")")"
    user[$n]="$(field 'User time (seconds)' "$work/run-$n.time")"
    rss[$n]="$(awk '{ printf "%.1f", $1 / 1024 }' <<<"$(field 'Maximum resident set size (kbytes)' "$work/run-$n.time")")"
    per="$(awk -v s="$statements" -v n="$n" 'BEGIN { printf "%.1f", s / n }')"
    printf '%10s %10s %10s %9s %9s %9s %9s %9s\n' "$n" "$concepts" "$novelties" "${wall[$n]}" "${user[$n]}" \
        "${rss[$n]}" "$per" "$demo_s"
    echo "  statements: $(sed -n 's/^frtgn stats: concepts=[0-9]* //p' "$work/run-$n.err")" >&2
done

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
    line="targets for 100000 employees: wall ${wall[100000]} s <= 60 $(verdict "${wall[100000]}" 60)"
    line+=", peak ${rss[100000]} MB <= 200 $(verdict "${rss[100000]}" 200)"
    [ -z "${ratio_wall:-}" ] || line+=", ratio to 10000 ${ratio_wall} <= 11 $(verdict "$ratio_wall" 11)"
    echo "$line"
fi

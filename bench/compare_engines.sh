#!/usr/bin/env bash
# Random companies on both engines: each company is stored in an SQLite
# database and in a PostgreSQL schema, every process of it is run on both,
# and the novelties, text files, trace logs and register must be the same
# (tests/engine_comparison.h). A throwaway PostgreSQL server is started for
# the comparison (scripts/pg_test_server.sh) and removed at the end.
#
#   bench/compare_engines.sh [COUNT [FIRST]]     COUNT companies (default
#                                                2000) from seed FIRST (1)
#
# Environment: JOBS parallel comparisons (default 8); TIES=0 leaves out rows
# that tie in the orders the procedure reads (shared surnames, shared
# occupations, ...); NULL_DATES=0 rows without a date in a column the
# procedure sorts by (salary history, earlier employments, liquidation
# novelties); MAX_EMPLOYEES per company (default 24); SQLITE_ONLY=1
# makes the SQLite runs alone, checked for faults; FRTGN_PG_URI uses that
# server instead of a throwaway one; BUILD_DIR (default build).
#
# Prints one line per company that differs or shows a fault ("seed N: ..."),
# the seeds that differ, and the counts; exit status 0 when every company
# gave the same runs on both engines without a fault.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-2000}
first=${2:-1}
jobs=${JOBS:-8}
build=${BUILD_DIR:-build}
tool="$build/frtgn_compare_engines"
[[ -x "$tool" ]] || { echo "compare_engines: $tool not built (cmake --build $build)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/frtgn-compare-XXXXXX")
pgdir=""
cleanup() {
  if [[ -n "$pgdir" ]]; then scripts/pg_test_server.sh stop "$pgdir" >/dev/null 2>&1 || rm -rf "$pgdir"; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

args=()
[[ "${TIES:-1}" == 0 ]] && args+=(--no-ties)
[[ "${NULL_DATES:-1}" == 0 ]] && args+=(--no-null-dates)
[[ -n "${MAX_EMPLOYEES:-}" ]] && args+=(--max-employees "$MAX_EMPLOYEES")
if [[ "${SQLITE_ONLY:-0}" != 1 ]]; then
  uri=${FRTGN_PG_URI:-}
  if [[ -z "$uri" ]]; then
    pgdir=$(mktemp -d "${TMPDIR:-/tmp}/frtgn-pg-XXXXXX")
    uri=$(scripts/pg_test_server.sh start "$pgdir")
  fi
  args+=(--pg "$uri")
fi

start=$SECONDS
per=$(((count + jobs - 1) / jobs))
pids=()
for ((j = 0; j < jobs; j++)); do
  from=$((first + j * per))
  n=$((count - j * per))
  ((n > per)) && n=$per
  ((n <= 0)) && break
  "$tool" --first "$from" --count "$n" "${args[@]}" >"$work/out.$j" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

cat "$work"/out.* | grep -v '^companies ' | sort -t' ' -k2,2n -s || true
awk '/^companies /{
       gsub(",", "");
       for (i = 1; i < NF; i += 2) total[$i] += $(i + 1)
     }
     END {
       printf "companies %d, runs %d, novelties %d, equal %d, different %d, faulty %d\n",
              total["companies"], total["runs"], total["novelties"], total["equal"], total["different"], total["faulty"]
     }' "$work"/out.*
differing=$(grep -h '^seed .*: differ:' "$work"/out.* | cut -d: -f1 | sort -u -k2,2n | cut -d' ' -f2 | tr '\n' ' ' || true)
faulty=$(grep -h '^seed .*: fault:' "$work"/out.* | cut -d: -f1 | sort -u -k2,2n | cut -d' ' -f2 | tr '\n' ' ' || true)
[[ -n "$differing" ]] && echo "seeds that differ: $differing"
[[ -n "$faulty" ]] && echo "seeds with faults: $faulty"
echo "seeds $first to $((first + count - 1))$([[ "${TIES:-1}" == 0 ]] && echo ", without ties")$([[ "${NULL_DATES:-1}" == 0 ]] && echo ", without null dates"), $jobs jobs, $((SECONDS - start)) s"
finished=$(cat "$work"/out.* | grep -c '^companies ' || true)
if ((finished != ${#pids[@]})); then echo "compare_engines: $((${#pids[@]} - finished)) comparisons did not finish" >&2; exit 1; fi
[[ -z "$differing" && -z "$faulty" ]]

#!/bin/sh
# Prints the include graph between the modules of src/ from the #include
# lines: one line "from -> to (n)" per pair, n the number of include lines.
# A module is a folder of src/, except that the run's state and log
# (run/run_state.h, run/run_log.*, run/run_module.h, run/calculation_type.*,
# run/explanation.h) count as the module "state", which every module of the
# procedure stands on. Run it from the repository root, or give the root
# as $1.
cd "${1:-.}" || exit 1
module() {
    sed -E 's#^run/(run_state|run_log|run_module|calculation_type|explanation)\.(h|cpp)$#state#; s#^([^/]+)/.*#\1#'
}
grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' src |
    sed -E 's|^src/([^:]*):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^"]*)".*|\1 \2|' |
    while read -r from to; do
        printf '%s %s\n' "$(printf '%s\n' "$from" | module)" "$(printf '%s\n' "$to" | module)"
    done |
    awk '$1 != $2 { n[$1 " -> " $2]++ } END { for (k in n) print k " (" n[k] ")" }' |
    sort

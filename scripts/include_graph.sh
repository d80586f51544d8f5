#!/bin/sh
# Prints the include graph between the folders of src/ from the #include
# lines: one line "from -> to (n)" per pair, n the number of include lines.
# Each folder is a layer of the build (CMakeLists.txt's frtgn_layer);
# scripts/check_layers.sh is the test that every edge points down. Run it
# from the repository root, or give the root as $1.
cd "${1:-.}" || exit 1
grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' src |
    sed -E 's|^src/([^/]+)/[^:]*:[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)/.*|\1 \2|' |
    awk '$1 != $2 { n[$1 " -> " $2]++ } END { for (k in n) print k " (" n[k] ")" }' |
    sort

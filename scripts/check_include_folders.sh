#!/bin/sh
# The build's include folders refuse what points up: compiled against a
# layer's folder (build/include/LAYER), a file including a header of that
# layer or of one below compiles, one including a header of a layer above
# or a header another layer keeps to itself does not. Exits 0 when so.
#   scripts/check_include_folders.sh COMPILER INCLUDE_ROOT
cxx=${1:?compiler}
root=${2:?include folder root}
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
bad=0
# LAYER HEADER yes|no: whether `#include "HEADER"` compiles in LAYER's folder
probe() {
    printf '#include "%s"\n' "$2" > "$work/probe.cpp"
    if "$cxx" -std=c++20 -fsyntax-only -I "$root/$1" "$work/probe.cpp" 2> "$work/err"; then got=yes; else got=no; fi
    if [ "$got" != "$3" ]; then
        echo "in $1: #include \"$2\" compiles: $got (expected $3)"; cat "$work/err"; bad=1
    elif [ "$got" = no ] && ! grep -q "No such file" "$work/err"; then
        echo "in $1: #include \"$2\" failed for another reason:"; cat "$work/err"; bad=1
    fi
}
probe web platform/values.h yes          # a layer below
probe web web/routes.h yes               # its own, private ones too
probe app backend/backend.h yes          # a public header below
probe platform web/routes.h no           # a layer above
probe external app/run_types.h no        # a layer above
probe output retro/retro.h no            # a layer beside it, not below
probe app backend/read_cache.h no        # a header the backend keeps to itself
probe app backend/sqlite/sqlite_backend.h no   # an engine's own header
probe cli web/service_state.h no         # a header the web host keeps to itself
exit $bad

#!/bin/sh
# The layer test: every #include "folder/file.h" in src/ must name the
# folder itself or a folder below it in the link graph the build declares
# (build/layers.txt, written by CMakeLists.txt's frtgn_layer: "name: deps"),
# and that graph must have no cycle. Prints each include that points up and
# exits 1; exits 0 when every include points down.
#   scripts/check_layers.sh SRC_DIR LAYERS_FILE
src=${1:?source folder}
layers=${2:?layers file}
awk -v src="$src" '
    FNR == NR {
        name = $1; sub(":", "", name); known[name] = 1
        for (i = 2; i <= NF; i++) dep[name, $i] = 1
        next
    }
    { includes[++n] = $0 }
    END {
        # below[a, b]: b is reachable from a (the closure of the link graph)
        for (k in dep) below[k] = 1
        changed = 1
        while (changed) {
            changed = 0
            for (a in known) for (b in known) if ((a, b) in below)
                for (c in known) if ((b, c) in below && !((a, c) in below)) { below[a, c] = 1; changed = 1 }
        }
        bad = 0
        for (a in known) if ((a, a) in below) { print "layer cycle through " a; bad = 1 }
        for (i = 1; i <= n; i++) {
            split(includes[i], f, " ")
            from = f[1]; to = f[2]; where = f[3]
            if (from == to) continue
            if (!(from in known)) { print where ": folder " from " is no layer of the build"; bad = 1; continue }
            if (!(to in known)) { print where ": includes " to "/, which is no layer of the build"; bad = 1; continue }
            if (!((from, to) in below)) { print where ": " from " includes " to "/, which is not below it"; bad = 1 }
        }
        exit bad
    }
' "$layers" - <<LIST
$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$src" |
    sed -E 's|^'"$src"'/?([^/]+)/([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)/.*|\1 \4 src/\1/\2:\3|')
LIST

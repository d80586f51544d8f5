#!/bin/sh
# The layer test, the second guard beside the build's include folders
# (CMakeLists.txt's frtgn_layer): the link graph the build declares
# (build/layers.txt: "name: deps") has no cycle; every #include "folder/file.h"
# in src/ names the folder itself or a folder the layer DEPENDS on; every
# folder a layer DEPENDS on is included by it somewhere; and, given the
# architecture document, its drawing "Layers, as the build draws them"
# shows each layer with exactly the folders it DEPENDS on. Prints what is
# wrong and exits 1; exits 0 when all holds.
#   scripts/check_layers.sh SRC_DIR LAYERS_FILE [ARCHITECTURE_MD]
src=${1:?source folder}
layers=${2:?layers file}
drawing=${3:-}
awk -v src="$src" -v drawing="$drawing" '
    FNR == NR {
        name = $1; sub(":", "", name); known[name] = 1
        for (i = 2; i <= NF; i++) { dep[name, $i] = 1; deps[name] = deps[name] " " $i }
        next
    }
    { includes[++n] = $0 }
    # The names of a comma-separated list, blanks and box-drawing bytes left out.
    function names(text, out,    k, parts, m, w) {
        gsub(/[^a-z,]/, "", text)
        m = split(text, parts, ",")
        for (k = 1; k <= m; k++) if (parts[k] != "") out[parts[k]] = 1
    }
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
            used[from, to] = 1
            if ((to, from) in below || !((from, to) in below))
                { print where ": " from " includes " to "/, which is not below it"; bad = 1 }
            else if (!((from, to) in dep))
                { print where ": " from " includes " to "/, which it does not DEPENDS on: name it in frtgn_layer(" from " ...) and in the drawing of docs/architecture.md"; bad = 1 }
        }
        for (k in dep) if (!(k in used)) {
            split(k, p, SUBSEP)
            print "frtgn_layer(" p[1] " DEPENDS " p[2] "): nothing of " p[1] "/ includes " p[2] "/: drop it there and in the drawing of docs/architecture.md"
            bad = 1
        }
        if (drawing != "") {
            inside = 0; seen = 0
            while ((getline line < drawing) > 0) {
                if (line ~ /^## Layers, as the build draws them/) { inside = 1; continue }
                if (!inside) continue
                if (line ~ /^```/) { if (seen++) break; continue }
                if (!seen || line ~ /^[[:space:]]*$/) continue
                at = index(line, "→")
                left = at ? substr(line, 1, at - 1) : line
                right = at ? substr(line, at + length("→")) : ""
                split("", lhs); split("", rhs)
                names(left, lhs); names(right, rhs)
                for (a in lhs) {
                    drawn[a] = 1
                    if (!(a in known)) { print "docs: the drawing shows " a ", which is no layer of the build"; bad = 1; continue }
                    for (b in rhs) if (!((a, b) in dep)) { print "docs: the drawing shows " a " → " b ", which the build does not declare"; bad = 1 }
                    m = split(deps[a], d, " ")
                    for (k = 1; k <= m; k++) if (!(d[k] in rhs)) { print "docs: the drawing leaves out " a " → " d[k] ", which the build declares"; bad = 1 }
                }
            }
            close(drawing)
            for (a in known) if (!(a in drawn)) { print "docs: the drawing leaves out the layer " a; bad = 1 }
        }
        exit bad
    }
' "$layers" - <<LIST
$(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^/"]+/' "$src" |
    sed -E 's|^'"$src"'/?([^/]+)/([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)/.*|\1 \4 src/\1/\2:\3|')
LIST

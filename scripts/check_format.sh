#!/bin/sh
# The format check of a change: clang-format (.clang-format) on the lines
# the change touches in src/, tests/ and bench/, never a reformat of the
# tree. Prints what clang-format would make of them and exits 1 when that
# differs; `git clang-format BASE` makes it so.
#   scripts/check_format.sh [BASE]
# BASE is what the change is counted from: by default where this branch
# left main (on main itself, HEAD: the uncommitted change).
cd "$(dirname "$0")/.." || exit 1
if ! command -v git-clang-format >/dev/null 2>&1; then
    echo "format check skipped: git-clang-format is not installed (Debian: clang-format)"
    exit 0
fi
base=${1:-}
if [ -z "$base" ]; then
    base=HEAD
    if git rev-parse -q --verify main >/dev/null && [ "$(git rev-parse HEAD)" != "$(git rev-parse main)" ]; then
        base=$(git merge-base HEAD main)
    fi
fi
out=$(git clang-format --diff --extensions cpp,h "$base" -- src tests bench 2>&1)
if printf '%s\n' "$out" | grep -q '^diff '; then
    printf '%s\n' "$out"
    echo "the lines above, changed since $base, are not as .clang-format writes them: git clang-format $base"
    exit 1
fi
exit 0

#!/usr/bin/env bash
# Builds frtgn (scripts/setup.sh installs the Debian packages it needs) and
# installs it for the current user: the program in ~/.local/bin, the bash
# completion, the man page and the message catalogs under ~/.local/share.
#
#   scripts/install.sh                  into ~/.local
#   PREFIX=/usr/local scripts/install.sh
#
# After it, `frtgn` runs from any folder when ~/.local/bin is on PATH (Debian
# puts it there for a login shell once the folder exists; otherwise add
# `export PATH="$HOME/.local/bin:$PATH"` to ~/.profile).
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="${PREFIX:-$HOME/.local}"
./scripts/setup.sh
cmake --install build --prefix "$prefix" >/dev/null
echo "installed $prefix/bin/frtgn"
case ":$PATH:" in
  *":$prefix/bin:"*) ;;
  *) echo "add $prefix/bin to PATH: export PATH=\"$prefix/bin:\$PATH\"" ;;
esac

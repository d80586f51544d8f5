#!/usr/bin/env bash
# Installs the Debian packages frtgn needs and builds it into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PACKAGES="build-essential cmake pkg-config gettext libsqlite3-dev libpq-dev libcairo2-dev libfontconfig-dev libcli11-dev libfmt-dev
  libgtest-dev libcpp-httplib-dev nlohmann-json3-dev libsodium-dev libssl-dev libcsv-dev sqlite3 postgresql poppler-utils libwmf-bin time fonts-dejavu-core"
missing=""
for p in $PACKAGES; do dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"; done
if [ -n "$missing" ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null
fi
# Ninja where it is installed (it builds the layers side by side; Make one
# after another), for a build folder not yet configured with another.
generator=()
if command -v ninja >/dev/null 2>&1 && [ ! -f build/CMakeCache.txt ]; then generator=(-G Ninja); fi
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)"

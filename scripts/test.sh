#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite, three times, after the
# format check of the lines the change touches (scripts/check_format.sh):
#
#   1. on SQLite (the fixtures use in-memory databases; tests that need a
#      PostgreSQL server skip), with the layer tests Layers.IncludesPointDown
#      (an #include of a folder the layer does not DEPENDS on in
#      CMakeLists.txt, or a drawing in docs/architecture.md that is not the
#      declared graph, fails), Layers.AnUpwardIncludeDoesNotCompile (the
#      build's include folders refuse a header from above) and
#      Layers.EngineCodeOnlyInTheBackend (an engine name or engine-only
#      statement outside src/backend fails);
#   2. on PostgreSQL: a throwaway server is started (scripts/pg_test_server.sh),
#      FRTGN_PG_URI names it and FRTGN_TEST_BACKEND=postgresql puts every
#      fixture in a schema of its own there; the tests of the PostgreSQL
#      backend, of both engines alike and of lost connections run too;
#   3. the concurrent runs (Concurrent*) once more, built with ThreadSanitizer
#      in build-tsan;
#   4. the suite on SQLite once more, built with AddressSanitizer and
#      UndefinedBehaviorSanitizer in build-asan.
#
# The sanitizer builds treat warnings as errors (FRTGN_WERROR). The server
# is stopped and removed at the end, whatever happened. Every pass runs even
# when an earlier one failed; the exit status is 0 only when all passed.
# FRTGN_NO_POSTGRES=1 leaves PostgreSQL out (a machine without it);
# FRTGN_NO_TSAN=1 leaves pass 3 out, FRTGN_NO_ASAN=1 pass 4, FRTGN_NO_BROWSER=1 the
# web pages in the browser (after pass 1).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh

jobs=$(nproc)
# Ninja for a build folder not yet configured (as scripts/setup.sh does).
generator() { if command -v ninja >/dev/null 2>&1 && [ ! -f "$1/CMakeCache.txt" ]; then echo "-GNinja"; fi; }
status=0
failed=()
pgdir=""
cleanup() {
  if [ -n "$pgdir" ]; then
    scripts/pg_test_server.sh stop "$pgdir" >/dev/null 2>&1 || rm -rf "$pgdir"
    pgdir=""
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# ctest in build folder $1 with the remaining arguments; a failure is noted.
pass() {
  local name=$1 dir=$2 start=$SECONDS
  shift 2
  echo "== $name"
  if ctest --test-dir "$dir" --output-on-failure --timeout 300 "$@"; then
    echo "== $name: passed in $((SECONDS - start)) s"
  else
    echo "== $name: FAILED" >&2
    failed+=("$name")
    status=1
  fi
}

# The lines the change touches as .clang-format writes them (not the tree).
echo "== format of the changed lines"
if scripts/check_format.sh; then
  echo "== format of the changed lines: passed"
else
  echo "== format of the changed lines: FAILED" >&2
  failed+=("format")
  status=1
fi

pass "tests on SQLite" build -j"$jobs"

# The web host's pages in Debian's Chromium, headless, driven by
# playwright-core from the lock file (no browser is downloaded).
if [ "${FRTGN_NO_BROWSER:-0}" != 1 ]; then
  start=$SECONDS
  need=""
  command -v node >/dev/null 2>&1 || need="$need nodejs"
  command -v npm >/dev/null 2>&1 || need="$need npm"
  command -v chromium >/dev/null 2>&1 || [ -x /usr/bin/chromium ] || need="$need chromium"
  if [ -n "$need" ]; then
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $need >/dev/null
  fi
  echo "== web pages in headless Chromium"
  if (cd tests/browser && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >/dev/null &&
      FRTGN="$OLDPWD/build/frtgn" node --test web_host.test.js web_host_languages.test.js); then
    echo "== web pages in headless Chromium: passed in $((SECONDS - start)) s (screenshots in build/browser-screenshots)"
  else
    echo "== web pages in headless Chromium: FAILED" >&2
    failed+=("browser")
    status=1
  fi
fi

if [ "${FRTGN_NO_POSTGRES:-0}" != 1 ]; then
  pgdir=$(mktemp -d "${TMPDIR:-/tmp}/frtgn-pg-XXXXXX")
  if uri=$(scripts/pg_test_server.sh start "$pgdir"); then
    echo "PostgreSQL test server: ${uri%%:*}://...@${uri##*@}"
    export FRTGN_PG_URI="$uri"
    # The PostgreSQL tests wait on the server more than on the processor.
    FRTGN_TEST_BACKEND=postgresql pass "tests on PostgreSQL" build -j"$((jobs * 2))"
  else
    rm -rf "$pgdir"
    pgdir=""
    echo "error: could not start a PostgreSQL test server (FRTGN_NO_POSTGRES=1 skips PostgreSQL)" >&2
    failed+=("PostgreSQL server")
    status=1
  fi
fi

if [ "${FRTGN_NO_TSAN:-0}" != 1 ]; then
  start=$SECONDS
  cmake -S . -B build-tsan $(generator build-tsan) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRTGN_TSAN=ON -DFRTGN_WERROR=ON \
    -DFRTGN_TESTS_ONLY=tests/test_concurrent_runs.cpp >/dev/null
  cmake --build build-tsan -j"$jobs"
  echo "== ThreadSanitizer build: $((SECONDS - start)) s"
  # A report fails the test (exit status 66). Kernels with many bits of
  # address randomisation break the sanitizer's memory layout: run without
  # randomisation when setarch allows it.
  export TSAN_OPTIONS="${TSAN_OPTIONS:-second_deadlock_stack=1 halt_on_error=1}"
  norandom=()
  if setarch "$(uname -m)" -R true 2>/dev/null; then norandom=(setarch "$(uname -m)" -R); fi
  echo "== concurrent runs under ThreadSanitizer"
  start=$SECONDS
  if "${norandom[@]}" ctest --test-dir build-tsan --output-on-failure --timeout 600 -R '^Concurrent' -j"$jobs"; then
    echo "== concurrent runs under ThreadSanitizer: passed in $((SECONDS - start)) s"
  else
    echo "== concurrent runs under ThreadSanitizer: FAILED" >&2
    failed+=("ThreadSanitizer")
    status=1
  fi
fi

if [ "${FRTGN_NO_ASAN:-0}" != 1 ]; then
  start=$SECONDS
  if cmake -S . -B build-asan $(generator build-asan) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRTGN_ASAN=ON -DFRTGN_WERROR=ON -DFRTGN_ASSERTS=ON >/dev/null &&
    cmake --build build-asan -j"$jobs"; then
    echo "== AddressSanitizer build: $((SECONDS - start)) s"
    # A memory error, a leak or undefined behaviour fails the test that meets it.
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1 abort_on_error=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
    FRTGN_PG_URI="" FRTGN_TEST_BACKEND="" pass "tests on SQLite under AddressSanitizer and UndefinedBehaviorSanitizer" \
      build-asan -j"$jobs"
  else
    echo "== AddressSanitizer build: FAILED" >&2
    failed+=("AddressSanitizer build")
    status=1
  fi
fi

if [ $status -ne 0 ]; then echo "failed: ${failed[*]}" >&2; fi
exit $status

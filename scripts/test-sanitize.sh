#!/usr/bin/env bash
# The whole test suite again, built with clang's AddressSanitizer and UndefinedBehaviorSanitizer in its
# own folder (build-sanitize). Run by CI after ./test.sh; exits non-zero on any failure or finding.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/setup.sh

orvalis_install_packages
start=$SECONDS
CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVALIS_SANITIZE=ON -DORVALIS_BUILD_BENCH=OFF
cmake --build build-sanitize --parallel "$(nproc)"
built=$SECONDS
echo "Sanitizer build: $((built - start)) s"

# Every process writes its findings to a file of its own: a child program (devsim, the updater, the
# bootloader peer) whose exit status a test does not look at cannot hide one.
reports="$PWD/build-sanitize/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="detect_leaks=1:log_path=$reports/asan"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$reports/ubsan"
status=0
ctest --test-dir build-sanitize --output-on-failure --parallel "$(nproc)" --timeout 600 || status=$?
echo "Sanitizer tests: $((SECONDS - built)) s"

if compgen -G "$reports/*" > /dev/null; then
    echo "Sanitizer findings:"
    cat "$reports"/*
    status=1
fi
exit "$status"

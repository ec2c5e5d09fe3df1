#!/usr/bin/env bash
# Set-up, build and the whole test suite. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

orvalis_install_packages
orvalis_configure build
cmake --build build --parallel "$(nproc)"
ctest --test-dir build --output-on-failure --parallel "$(nproc)" --timeout 600

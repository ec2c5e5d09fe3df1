#!/usr/bin/env bash
# Set-up, build, then start the program with any arguments given.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh

orvalis_install_packages
orvalis_configure build
cmake --build build --parallel "$(nproc)"
if [ -x build/bin/orvalis ]; then
    exec build/bin/orvalis "$@"
fi
echo "Built. The program itself is not there yet: only the libraries and their tests are."

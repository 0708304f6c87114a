#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors and runs the whole
# test suite (the soak and benchmark labels excepted).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset ci
cmake --build --preset ci
ctest --preset ci

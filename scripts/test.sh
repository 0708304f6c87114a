#!/usr/bin/env bash
# Installs what is needed, builds with warnings as errors, builds every
# benchmark (so that a change that breaks one does not land; they are run by
# hand, see the README) and runs the whole test suite (the soak and benchmark
# labels excepted).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset ci
cmake --build --preset ci
cmake --preset bench
cmake --build --preset bench
ctest --preset ci

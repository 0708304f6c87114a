#!/usr/bin/env bash
# Starts the built program in build folder $1.
set -euo pipefail
build=${1:-build/release}
exec "$build/app/vantora"

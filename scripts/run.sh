#!/usr/bin/env bash
# Installs what is needed, builds Vantora and starts it. Without a receiver in
# its settings, a substitute receiver is started beside it as a demo.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec ./scripts/start-vantora.sh build/release

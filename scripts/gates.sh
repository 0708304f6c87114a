#!/usr/bin/env bash
# The reliability gates that CI runs after the normal test suite:
#   1. the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer,
#   2. the thread, scenario and integration tests under ThreadSanitizer, with
#      a deliberate race of our own that must still be reported,
#   3. a short run of every fuzz target (scripts/fuzz.sh; seconds per target
#      from VANTORA_FUZZ_SECONDS, default 10),
#   4. the Debian package: built, installed, started and removed
#      (scripts/package-check.sh).
# Each stage can be run alone: scripts/gates.sh asan|tsan|fuzz|package
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

stages=("$@")
((${#stages[@]})) || stages=(asan tsan fuzz package)

for stage in "${stages[@]}"; do
  start=$SECONDS
  echo
  echo "=== gate: $stage"
  case "$stage" in
    asan)
      cmake --preset asan >/dev/null
      cmake --build --preset asan
      ctest --preset asan
      ;;
    tsan)
      cmake --preset tsan >/dev/null
      cmake --build --preset tsan
      # Without address-space randomisation: ThreadSanitizer's fixed shadow
      # layout does not fit every kernel's randomised mappings.
      setarch "$(uname -m)" -R ctest --preset tsan -L 'scenario|integration|thread|tsan'
      ;;
    fuzz)
      ./scripts/fuzz.sh "${VANTORA_FUZZ_SECONDS:-10}"
      ;;
    package)
      ./scripts/package-check.sh
      ;;
    *)
      echo "unknown gate: $stage (asan, tsan, fuzz or package)" >&2
      exit 2
      ;;
  esac
  echo "=== gate $stage passed in $((SECONDS - start)) s"
done

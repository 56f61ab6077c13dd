#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs the whole test suite, then each
# fuzz target briefly. FUZZ_SECONDS sets how long each fuzz target runs (0 skips them).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
(cd "$root/build" && ctest --output-on-failure -j "$(nproc)" --timeout 300) | tee "$log" || status=$?
"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-10}" || status=$?
# One closing line with the suite's count, after the fuzz output.
summary="$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)"
if [ -n "$summary" ]; then
  failed="$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")"
  total="$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")"
  echo "tests: $((total - failed)) passed, $failed failed"
fi
exit "$status"

#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds everything and runs the whole test suite, then the
# same suite again under AddressSanitizer and UndefinedBehaviorSanitizer (leak detection on) in
# the clang tree of the fuzz targets, then each fuzz target briefly.
#   FUZZ_SECONDS  how long each fuzz target runs (default 10; 0 skips them)
#   SANITIZE=0    skips the sanitizer run (for a quick local check; CI always runs it)
# The closing line counts the suite's tests: one passes when it passed in every run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
status=0
# ctest's closing count and the names it lists as failed, from a run's output.
summary() { { grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$1" || true; } | tail -n 1; }
failures() { sed -n '/^The following tests FAILED:/,$p' "$1" | sed -nE 's/^[[:space:]]+[0-9]+ - (.+) \([^()]+\)$/\1/p'; }

(cd "$root/build" && ctest --output-on-failure -j "$(nproc)" --timeout 300) | tee "$logs/suite" || status=$?
runs=("$logs/suite")
if [ "${SANITIZE:-1}" != "0" ]; then
  echo "the suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-fuzz/)"
  if "$root/scripts/fuzz.sh" build; then
    (cd "$root/build-fuzz" && ctest --output-on-failure -j "$(nproc)" --timeout 600) | tee "$logs/sanitized" || status=$?
    runs+=("$logs/sanitized")
    line="$(summary "$logs/sanitized")"
    [ -n "$line" ] && echo "under the sanitizers: $line"
  else
    echo "the sanitizer build failed"
    status=1
  fi
fi
"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-10}" || status=$?
# One closing line with the suite's count, after the fuzz output.
line="$(summary "$logs/suite")"
if [ -n "$line" ]; then
  total="$(sed -E 's/.* tests failed out of ([0-9]+).*/\1/' <<<"$line")"
  failed="$(for run in "${runs[@]}"; do failures "$run"; done | sort -u | grep -c . || true)"
  echo "tests: $((total - failed)) passed, $failed failed"
fi
exit "$status"

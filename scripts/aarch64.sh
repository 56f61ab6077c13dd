#!/usr/bin/env bash
# The aarch64 cross tree, build-aarch64/: installs what the cross-build needs, builds everything
# that needs no window for 64-bit ARM Linux, and runs the test suite under qemu's user-mode
# emulation (what the tree leaves out, and why, is in the README). The tree takes the generated
# assets of the native build, so scripts/build.sh runs first (scripts/test.sh does).
#   aarch64.sh         builds and runs the suite; its closing line counts the tests
#   aarch64.sh build   only builds
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-test}"
"$root/scripts/deps.sh" --aarch64
"$root/scripts/build.sh" --aarch64
[ "$what" = "build" ] && exit 0
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
status=0
# Emulation runs the tests several times slower than the machine itself, hence the wider timeout.
(cd "$root/build-aarch64" && ctest --output-on-failure -j "$(nproc)" --timeout 900) | tee "$log" || status=$?
line="$({ grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" || true; } | tail -n 1)"
echo "aarch64 under emulation: ${line:-no test summary (the build or ctest failed)}"
exit "$status"

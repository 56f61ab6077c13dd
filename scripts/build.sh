#!/usr/bin/env bash
# Configures (once) and builds the app, its tests and benchmarks in build/ with Ninja.
#   --aarch64  cross-builds for 64-bit ARM Linux in build-aarch64/ instead: the libraries, the
#              local service and the tests, without the desktop runtime (no window) and the
#              benchmarks; the assets come from the native build/generated/. ctest there runs the
#              tests under emulation (needs `scripts/deps.sh --aarch64`)
# Further arguments go to cmake's configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tree="$root/build"
config=()
if [ "${1:-}" = "--aarch64" ]; then
  shift
  tree="$root/build-aarch64"
  # No benchmarks: timings under emulation say nothing about the machine. Line tables only as
  # debug information (backtraces keep file and line): full debug information makes the cross
  # tree's compile a good third slower, which the two-core CI pays at every cold cache.
  config=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" -DTREPHINE_DESKTOP=OFF
          -DTREPHINE_BENCH=OFF -DTREPHINE_GENERATED_FROM="$root/build/generated"
          -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
fi
# Paths relative to the checkout, so that another clone (CI's, a worktree) reuses the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# The debug information names the build folder; without this, ccache would hash that folder
# too and never reuse another clone's objects.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Two trees (gcc and the clang sanitizer tree) of a few hundred objects each.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${config[@]}" "$@" >/dev/null
cmake --build "$tree" -j "${JOBS:-$(nproc)}"

#!/usr/bin/env bash
# Configures (once) and builds the app, its tests and benchmarks in build/ with Ninja.
#   --aarch64  cross-builds for 64-bit ARM Linux in build-aarch64/ instead: everything that needs
#              no window (no desktop runtime; the assets come from the native build/generated/),
#              its tests run under emulation by ctest there (needs `scripts/deps.sh --aarch64`)
# Further arguments go to cmake's configure step.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tree="$root/build"
config=()
if [ "${1:-}" = "--aarch64" ]; then
  shift
  tree="$root/build-aarch64"
  config=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" -DTREPHINE_DESKTOP=OFF
          -DTREPHINE_ANATOMY_DIR="$root/build/generated")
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

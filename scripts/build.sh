#!/usr/bin/env bash
# Configures (once) and builds the app, its tests and benchmarks in build/ with Ninja.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Paths relative to the checkout, so that another clone (CI's, a worktree) reuses the cache.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# The debug information names the build folder; without this, ccache would hash that folder
# too and never reuse another clone's objects.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Two trees (gcc and the clang sanitizer tree) of a few hundred objects each.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$root/build" -j "${JOBS:-$(nproc)}"

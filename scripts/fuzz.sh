#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each for the given seconds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-10}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
[ "$seconds" = "0" ] && exit 0
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTREPHINE_FUZZ=ON >/dev/null
cmake --build "$root/build-fuzz" -j "$(nproc)"
for target in "$root"/build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$root/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds="$root/fuzz/seeds/${name#fuzz_}"
  echo "fuzzing $name for ${seconds}s"
  if [ -d "$seeds" ]; then
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 "$corpus" "$seeds" 2>"$corpus.log" || { tail -40 "$corpus.log"; exit 1; }
  else
    "$target" -max_total_time="$seconds" -rss_limit_mb=2048 "$corpus" 2>"$corpus.log" || { tail -40 "$corpus.log"; exit 1; }
  fi
done

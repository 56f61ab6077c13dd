#!/usr/bin/env bash
# The sanitizer tree, build-fuzz/: clang with AddressSanitizer, UndefinedBehaviorSanitizer and the
# fuzzer's coverage, holding both the test suite (run under the sanitizers by scripts/test.sh)
# and the libFuzzer targets. It takes the generated models (the head built from the MRI templates)
# from the gcc tree, build/, which scripts/test.sh builds first.
#   fuzz.sh SECONDS   builds the fuzz targets and runs each for that long (0 does nothing)
#   fuzz.sh build     builds the whole tree: the tests and the fuzz targets
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-10}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# The debug information names the build folder; without this, ccache would hash that folder
# too and never reuse another clone's objects.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# Two trees (gcc and the clang sanitizer tree) of a few hundred objects each.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-12G}"
[ "$what" = "0" ] && exit 0
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTREPHINE_SANITIZE=ON -DTREPHINE_FUZZ=ON -DTREPHINE_BENCH=OFF \
  -DTREPHINE_GENERATED_FROM="$root/build/generated" >/dev/null
if [ "$what" = "build" ]; then
  cmake --build "$root/build-fuzz" -j "${JOBS:-$(nproc)}"
  exit 0
fi
seconds="$what"
cmake --build "$root/build-fuzz" -j "${JOBS:-$(nproc)}" --target fuzz_targets
for target in "$root"/build-fuzz/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  name="$(basename "$target")"
  corpus="$root/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  # Authored seeds live in fuzz/seeds/, generated ones in this tree's fuzz/seeds/.
  seeds=()
  for dir in "$root/fuzz/seeds/${name#fuzz_}" "$root/build-fuzz/fuzz/seeds/${name#fuzz_}"; do
    [ -d "$dir" ] && seeds+=("$dir")
  done
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -rss_limit_mb=2048 "$corpus" "${seeds[@]}" 2>"$corpus.log" || { tail -40 "$corpus.log"; exit 1; }
done

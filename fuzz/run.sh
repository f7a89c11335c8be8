#!/usr/bin/env bash
# Builds the fuzz targets in a directory of their own and runs one of them for a while:
#   fuzz/run.sh TARGET SECONDS [JOBS] [more libFuzzer flags...]
# TARGET is source_fuzz, command_fuzz or program_fuzz. The working corpus, crashes and the log stay in
# the build directory ($ZEKRA_FUZZ_BUILD, by default /tmp/zekra-fuzz); the seeds come from
# fuzz/seeds, examples/ and the end-to-end cases.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
target="${1:?target: source_fuzz, command_fuzz or program_fuzz}"
seconds="${2:?seconds to run}"
jobs="${3:-1}"
shift $(( $# < 3 ? $# : 3 ))
build="${ZEKRA_FUZZ_BUILD:-/tmp/zekra-fuzz}"

case "$target" in source_fuzz | command_fuzz | program_fuzz) ;; *) echo "unknown target: $target" >&2; exit 2 ;; esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  CXX="${CXX:-clang++}" cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZEKRA_BUILD_TESTS=OFF -DZEKRA_FUZZ=ON >/dev/null
fi
cmake --build "$build" --target "$target" >/dev/null

corpus="$build/corpus/$target"
seeds="$build/seeds/$target"
mkdir -p "$corpus" "$seeds" "$build/artifacts"
cp "$here/seeds/$target/"* "$seeds/" 2>/dev/null || true
if [ "$target" = source_fuzz ]; then
  # Every source we have, once plain and once with /T and a hide list in front.
  while IFS= read -r -d '' f; do
    name="$(basename "$f")"
    { printf '\x0b\x00\n'; cat "$f"; } >"$seeds/plain-$name"
    { printf '\x4b\x00/T /H:OPENALL,SUB9\n'; cat "$f"; } >"$seeds/tag-$name"
  done < <({ find "$root/examples" -type f -iname '*.pli' -print0
             find "$root/tests/cases" -path '*/in/*' -type f ! -iname '*.zkt' -size -200k -print0
           } 2>/dev/null)
fi
if [ "$target" = program_fuzz ]; then
  # Every example once as it is, once with its margins given.
  while IFS= read -r -d '' f; do
    name="$(basename "$f")"
    { printf '\x00\x00'; cat "$f"; } >"$seeds/auto-$name"
    { printf '\x24\x05'; cat "$f"; } >"$seeds/given-$name"
  done < <(find "$root/examples" -type f -iname '*.pli' -print0 2>/dev/null)
fi

flags=(-max_total_time="$seconds" -artifact_prefix="$build/artifacts/$target-"
       -dict="$here/$target.dict" -print_final_stats=1)
if [ "$jobs" -gt 1 ]; then flags+=(-fork="$jobs"); fi
exec "$build/fuzz/$target" "${flags[@]}" "$@" "$corpus" "$seeds"

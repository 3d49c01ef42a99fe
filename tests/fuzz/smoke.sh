#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang++-14 in build-fuzz (JOBS jobs at once, by default one
# per processor) and runs each for a short while (its own seconds below, or FUZZ_SECONDS for every
# one) on a copy of its seed corpus, so the corpus in the tree never changes. A crash or a broken
# promise (the harnesses abort on one) fails the run; the input that did it is kept in
# build-fuzz/artifacts/ for a regression test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${FUZZ_BUILD:-$root/build-fuzz}"
jobs="${JOBS:-$(nproc)}"
# Each harness and its seconds: some 3 minutes in all. The encoders' harnesses, whose runs are
# the slowest and whose inputs the most varied, get the most; the pure decisions, which reach
# their corners within seconds, the least.
harnesses=(KeyParserFuzz:30 RawImageFuzz:30 TerminalRepliesFuzz:20 OptionsFuzz:20
  PixelPlacementFuzz:15 SixelFuzz:30 KittyGraphicsFuzz:30 DeflateFuzz:20)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQUIET_RAIN_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target fuzzers

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

failed=0
for entry in "${harnesses[@]}"; do
  harness="${entry%%:*}"
  seconds="${FUZZ_SECONDS:-${entry##*:}}"
  cp -r "$root/tests/fuzz/corpus/$harness" "$work/$harness"
  echo "fuzzing $harness for $seconds s"
  if ! "$build/tests/fuzz/$harness" -max_total_time="$seconds" -max_len=40000 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$harness-" "$work/$harness" >"$work/$harness.log" 2>&1; then
    echo "$harness FAILED; the end of its log:"
    tail -n 40 "$work/$harness.log"
    failed=1
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$harness.log" || true
  fi
done
exit "$failed"

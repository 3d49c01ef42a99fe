#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang++-14 in build-fuzz (JOBS jobs at once, by default one
# per processor) and runs each for a short while (FUZZ_SECONDS, 30 by default) on a copy of its
# seed corpus, so the corpus in the tree never changes. A crash or a broken promise (the harnesses
# abort on one) fails the run; the input that did it is kept in build-fuzz/artifacts/ for a
# regression test.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${FUZZ_BUILD:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-30}"
jobs="${JOBS:-$(nproc)}"
harnesses=(KeyParserFuzz RawImageFuzz)

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DQUIET_RAIN_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs" --target fuzzers

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/artifacts"

failed=0
for harness in "${harnesses[@]}"; do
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

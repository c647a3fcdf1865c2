#!/usr/bin/env bash
# Sets up, builds and runs every test: the formatting check, the suite, the suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short bounded run of each fuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
jobs="$(nproc)"
export QT_QPA_PLATFORM=offscreen

echo "== formatting"
scripts/check-format.sh

echo "== tests"
scripts/build.sh build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd build-test && ctest --output-on-failure --timeout 300 -j"$jobs")

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DKVTW_SANITIZE=ON -DKVTW_BENCH=OFF
# Qt and fontconfig keep caches alive until exit; leaks are looked for in our own tests only.
(cd build-asan && ctest --output-on-failure --timeout 300 -j"$jobs" -E '^gui\.' &&
   ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure --timeout 300 -j"$jobs" -R '^gui\.')

echo "== fuzzers (bounded)"
CXX=clang++ scripts/build.sh build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVTW_FUZZ=ON \
  -DKVTW_GUI=OFF -DKVTW_TESTS=OFF -DKVTW_BENCH=OFF
# Absolute paths: a target may move its own current directory (the receiver writes files).
for fuzzer in "$PWD"/build-fuzz/fuzz/*_fuzz; do
  name="$(basename "$fuzzer")"
  corpus="$PWD/build-fuzz/corpus/$name"
  mkdir -p "$corpus"
  echo "-- $name"
  "$fuzzer" -max_total_time="${KVTW_FUZZ_SECONDS:-30}" -print_final_stats=1 "$corpus" \
    > "$PWD/build-fuzz/$name.log" 2>&1 || { tail -n 40 "$PWD/build-fuzz/$name.log"; exit 1; }
  tail -n 4 "$PWD/build-fuzz/$name.log"
done
echo "== all tests passed"

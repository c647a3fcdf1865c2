#!/usr/bin/env bash
# Builds the benchmarks in release mode and prints their table.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh test
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DKVTW_TESTS=OFF -DKVTW_GUI=ON -DKVTW_BENCH=ON
build-bench/bench/kvtw_bench --benchmark_min_time=0.5 "$@"
build-bench/bench/kvtw_charset_bench --benchmark_min_time=0.5 "$@"
build-bench/bench/kvtw_vt_parser_bench --benchmark_min_time=0.5 "$@"
QT_QPA_PLATFORM=offscreen build-bench/bench/kvtw_poll_bench --benchmark_min_time=0.5 "$@"

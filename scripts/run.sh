#!/usr/bin/env bash
# Sets up, builds and launches kvtw; arguments go to kvtw (for example /o).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKVTW_TESTS=OFF -DKVTW_BENCH=OFF
exec build/kvtw "$@"

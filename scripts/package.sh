#!/usr/bin/env bash
# Builds the Debian package kvtw_<version>_<arch>.deb into build-package/: sets up what that
# needs, configures a release build without the tests and benchmarks, and runs cpack.
# Install it with: sudo apt-get install ./build-package/kvtw_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh package
scripts/build.sh build-package -DCMAKE_BUILD_TYPE=Release -DKVTW_TESTS=OFF -DKVTW_BENCH=OFF "$@"
(cd build-package && cpack -G DEB)
ls build-package/kvtw_*.deb

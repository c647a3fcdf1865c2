# Sourced by the transfer benchmarks: sets pacer and driver to the line pacer and the transfer
# driver, taken from KVTW_LINE_PACER and KVTW_TRANSFER_DRIVER when both are set, otherwise built
# in release mode into the build directory $build (after the test packages are installed).
pacer="${KVTW_LINE_PACER:-}"
driver="${KVTW_TRANSFER_DRIVER:-}"
if [ -z "$pacer" ] || [ -z "$driver" ]; then
  scripts/setup.sh test
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKVTW_GUI=OFF -DKVTW_TESTS=OFF \
    -DKVTW_BENCH=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target kvtw_line_pacer kvtw_transfer_driver >/dev/null
  pacer="$PWD/$build/bench/kvtw_line_pacer"
  driver="$PWD/$build/bench/kvtw_transfer_driver"
fi

# Sourced by the benchmarks that run the real program in its window (bench/StreamBench.sh,
# bench/VtStreamBench.sh), from the tree's top: builds the targets named in $targets (kvtw and
# the stream pacer always) in release mode into $build, makes a work directory $work removed at
# the end (with every process whose id is put in the array pids), and when no X display is set
# starts a private Xvfb with openbox, whose id it leaves in xserver (empty otherwise).
scripts/setup.sh test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DKVTW_GUI=ON -DKVTW_TESTS=OFF \
  -DKVTW_BENCH=ON >/dev/null
# shellcheck disable=SC2086 # the targets are words
cmake --build "$build" -j"$(nproc)" --target kvtw kvtw_stream_pacer map_file ${targets:-} >/dev/null

work="$(mktemp -d)"
pids=()
xserver=""
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v xdotool >/dev/null || {
    echo "needs Xvfb, openbox and xdotool (apt-get install xvfb openbox xdotool)" >&2
    exit 2
  }
  export DISPLAY=":$((90 + RANDOM % 100))"
  Xvfb "$DISPLAY" -screen 0 1920x1080x24 >/dev/null 2>&1 &
  xserver=$!
  pids+=($!)
  sleep 1
  openbox >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi

# A copy of the program in directory $1 with its map file and a profile that opens COM1 on the
# line linked at $work/line (no modem init string), then the lines of KVTW_BENCH_PROFILE, for
# comparing settings ('[TERMINAL]\nScrollback=0', printf's %b escapes), and the [TERMINAL] keys
# $2 ('Emulation=VT\nScrollback=100000'), first in that section so that they count.
kvtw_program() {
  mkdir -p "$1"
  cp "$build/kvtw" "$build/quv.clr" "$1/"
  {
    printf '[PORTS]\nCOM1=%s\n[COMMUNICATIONS]\nBaud=115200\n[MODEM]\nInitString=\n' "$work/line"
    if [[ -n "${KVTW_BENCH_PROFILE:-}" ]]; then printf '%b\n' "$KVTW_BENCH_PROFILE"; fi
  } >"$1/kvtw.INI"
  [[ -n "${2:-}" ]] || return 0
  grep -qi '^\[TERMINAL\]' "$1/kvtw.INI" || echo '[TERMINAL]' >>"$1/kvtw.INI"
  awk -v keys="$(printf '%b' "$2")" '{ print } !done && tolower($0) == "[terminal]" { print keys; done = 1 }' \
    "$1/kvtw.INI" >"$1/kvtw.INI.new"
  mv "$1/kvtw.INI.new" "$1/kvtw.INI"
}

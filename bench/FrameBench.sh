#!/usr/bin/env bash
# Start-up, memory at start and how soon a marker written to the line shows in the window's
# pixels, for the real program in both emulations beside xterm running picocom on the same kind
# of line (bench/FrameBench.cpp says how each figure is taken). Run on demand; not part of CI.
# The program runs in its real window on an X display (a private Xvfb with openbox when none is
# set). The load of the machine (uptime) is printed beside each row.
#
#   bench/FrameBench.sh [--baud N] [--seconds S] [--markers N] [--runs R] [--no-peers] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

build="build-stream-bench"
baud=921600
seconds=10
markers=200
runs=1
peers=yes
while [ $# -gt 0 ]; do
  case "$1" in
  --baud) baud="$2"; shift 2 ;;
  --seconds) seconds="$2"; shift 2 ;;
  --markers) markers="$2"; shift 2 ;;
  --runs) runs="$2"; shift 2 ;;
  --no-peers) peers=no; shift ;;
  -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
  -*) echo "unknown option $1" >&2; exit 2 ;;
  *) build="$1"; shift ;;
  esac
done

targets="kvtw_frame_bench"
# shellcheck source=bench/StreamSetup.sh
. bench/StreamSetup.sh
kvtw_program "$work/ansi"
kvtw_program "$work/vt" 'Emulation=VT'

row() {
  local label="$1" out load
  shift
  load="$(uptime | sed 's/.*load average: //; s/,.*//')"
  out="$("$build/bench/kvtw_frame_bench" --baud "$baud" --seconds "$seconds" --markers "$markers" \
    --link "$work/line" -- "$@" 2>/dev/null)" || out=""
  field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$out"; }
  awk -v t="$label" -v s="$(field start_ms)" -v r="$(field rss_start_kb)" \
    -v qm="$(field quiet_median_ms)" -v qp="$(field quiet_p95_ms)" \
    -v fm="$(field flood_median_ms)" -v fp="$(field flood_p95_ms)" -v n="$(field markers)" \
    -v m="$(field missed)" -v l="$load" \
    'BEGIN { printf "| %s | %s | %.1f | %s / %s | %s / %s | %s (%s missed) | %s |\n", t, s, r / 1024, qm, qp, fm, fp, n, m, l }'
}

echo "| terminal | start-up to a mapped window (ms) | RSS at start (MB) | marker, quiet line: median / p95 (ms) | marker under the flood: median / p95 (ms) | markers | load (1 min) |"
echo "|---|---|---|---|---|---|---|"
for _ in $(seq "$runs"); do
  row "kvtw (ANSI)" env QT_QPA_PLATFORM=xcb "$work/ansi/kvtw" /o
  row "kvtw (VT)" env QT_QPA_PLATFORM=xcb "$work/vt/kvtw" /o
  if [ "$peers" = yes ] && command -v xterm >/dev/null && command -v picocom >/dev/null; then
    row "picocom in xterm" xterm -geometry 80x25 -e picocom -q "$work/line"
  fi
done
echo
echo "The flood: cursor-addressed coloured runs at $baud baud over rows 3 to 24, $seconds s at least;"
echo "a marker (the top left cells turned red or green) every 20 to 50 ms, timed from its write to"
echo "the line until the window's pixel shows it (XGetImage)."

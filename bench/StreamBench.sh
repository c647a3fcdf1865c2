#!/usr/bin/env bash
# The real program receiving a continuous stream on a pseudo-terminal: paced as a line without
# flow control at 115200, 460800 and 921600 baud (bytes the program has not taken when they are
# due are lost, as in a UART's overflowing buffer), and unpaced, as fast as it takes them. Plain
# text, scroll-heavy (1 to 3 characters a line) and colour-heavy streams. Run on demand; not part
# of CI. The program runs in its real window on an X display (a private Xvfb with openbox when
# none is set), and a key is typed every 200 ms (xdotool) to time how soon it reaches the line,
# on a quiet line and during the stream.
#
#   bench/StreamBench.sh [--seconds S] [--bauds "B1 B2 ..."] [--streams "plain scroll colour"]
#                        [--no-peers | --peers "picocom minicom tio"] [BUILD_DIR]
#
# The serial terminals a Linux user would pick instead run in the same way, each in an xterm,
# on the same streams, at those of 921600 baud and unpaced that --bauds names: picocom, minicom
# and tio, those installed (apt-get install picocom minicom tio xterm); --peers names the ones
# to run, --no-peers leaves them all out.
set -euo pipefail
cd "$(dirname "$0")/.."

build="build-stream-bench"
seconds=10
bauds="115200 460800 921600 0"
streams="plain scroll colour"
peers=yes
peerList="picocom minicom tio"
while [ $# -gt 0 ]; do
  case "$1" in
  --seconds) seconds="$2"; shift 2 ;;
  --bauds) bauds="$2"; shift 2 ;;
  --streams) streams="$2"; shift 2 ;;
  --no-peers) peers=no; shift ;;
  --peers) peerList="$2"; shift 2 ;;
  -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
  -*) echo "unknown option $1" >&2; exit 2 ;;
  *) build="$1"; shift ;;
  esac
done

targets=""
# shellcheck source=bench/StreamSetup.sh
. bench/StreamSetup.sh
kvtw_program "$work/program"

# One row: the terminal named label, run as the command after the first three arguments.
row() {
  local label="$1" stream="$2" baud="$3"
  shift 3
  local out line share
  out="$(QT_QPA_PLATFORM=xcb "$build/bench/kvtw_stream_pacer" --baud "$baud" --keys \
    --seconds "$seconds" --stream "$stream" --link "$work/line" -- "$@" 2>/dev/null)"
  field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$out"; }
  if [ "$baud" = 0 ]; then
    line="unpaced"
    share="-"
  else
    line="$baud baud"
    share="$(awk -v r="$(field rate)" -v b="$baud" 'BEGIN { printf "%.3f", r * 10 / b }')"
  fi
  awk -v t="$label" -v s="$stream" -v l="$line" -v r="$(field rate)" -v sh="$share" \
    -v lost="$(field lost)" -v cpu="$(field cpu)" -v a="$(field rss_start_kb)" \
    -v b="$(field rss_end_kb)" -v ki="$(field key_idle_ms)" -v kf="$(field key_flood_ms)" \
    'BEGIN { if (kf < 0) kf = "none arrived"; printf "| %s | %s | %s | %.0f | %s | %s | %s | %.1f → %.1f | %s / %s |\n", t, s, l, r, sh, lost, cpu, a / 1024, b / 1024, ki, kf }'
}

echo "| terminal | stream | line | taken (bytes/s) | of the line | lost bytes | CPU (% of a core) | RSS start → end (MB) | key latency, quiet / stream (ms) |"
echo "|---|---|---|---|---|---|---|---|---|"
for stream in $streams; do
  for baud in $bauds; do
    row kvtw "$stream" "$baud" "$work/program/kvtw" /o
  done
  [ "$peers" = yes ] && command -v xterm >/dev/null || continue
  for peer in $peerList; do
    command -v "$peer" >/dev/null || continue
    case "$peer" in
    picocom) args=(picocom -q "$work/line") ;;
    minicom) args=(minicom -o -D "$work/line") ;;
    tio) args=(tio "$work/line") ;;
    esac
    for baud in 921600 0; do
      [[ " $bauds " == *" $baud "* ]] || continue
      row "$peer in xterm" "$stream" "$baud" xterm -geometry 80x25 -e "${args[@]}"
    done
  done
done
echo
echo "$seconds s a run; taken: bytes the program read per second of streaming; lost: bytes due on the"
echo "line that the program had not made room for (a paced run only). Key latency: the median"
echo "time from running \`xdotool key x\` to the byte on the line; the quiet figure is mostly"
echo "xdotool's own start."

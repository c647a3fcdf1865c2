#!/usr/bin/env bash
# The real program in its VT emulation draining a pseudo-terminal as fast as it takes the
# bytes, beside the ANSI emulation on the streams both take and beside other terminals on the
# same streams in the same run; the time a typed key takes to reach the line during the flood;
# and the memory of the VT emulation at 132 columns with a full history of 100000 rows. Run on
# demand; not part of CI. Everything runs in real windows on an X display (a private Xvfb with
# openbox when none is set).
#
#   bench/VtStreamBench.sh [--seconds S] [--repetitions N] [--streams "ascii utf8 ..."]
#                          [--no-peers | --peers "putty xterm urxvt st alacritty"] [--no-rss]
#                          [BUILD_DIR]
#
# Streams (kvtw_stream_writer, bench/StreamWriter.cpp), made for 80 x 24: ascii, utf8 (wide
# and combining characters), sgr256, truecolour, cursor and scroll (a scrolling region) of
# bench/VtEmulationStreams.h, 1 MiB a pass, for the VT emulation; ansi-plain, ansi-scroll and
# ansi-colour of bench/Streams.h (256 KiB), for both emulations. A run sends whole passes of one
# stream for S seconds (2 unless given), then an end mark the terminal must answer (the cursor
# just after "end of N passes" on row 1), and lasts until the answer. kvtw (its profile:
# Emulation=VT and CharacterSet=UTF-8, or Emulation=ANSI) and PuTTY (`putty -serial LINE`)
# read the stream from the pseudo-terminal (kvtw_stream_pacer --file); xterm, urxvt, st and
# alacritty each run a shell in their own window that `cat`s the same file as often in the
# same time, then asks for the same answer. Each cell runs N times (3 unless given), the
# cells interleaved, and the medians are printed: bytes a second, the terminal process's CPU
# and the X server's over the run. During kvtw's runs a key is typed every 200 ms (xdotool)
# and timed to the line. Peers: apt-get install putty xterm rxvt-unicode stterm alacritty;
# those missing are left out and named.
set -euo pipefail
cd "$(dirname "$0")/.."

build="build-stream-bench"
seconds=2
repetitions=3
streams="ascii utf8 sgr256 truecolour cursor scroll ansi-plain ansi-scroll ansi-colour"
peerList="putty xterm urxvt st alacritty"
rss=yes
while [ $# -gt 0 ]; do
  case "$1" in
  --seconds) seconds="$2"; shift 2 ;;
  --repetitions) repetitions="$2"; shift 2 ;;
  --streams) streams="$2"; shift 2 ;;
  --no-peers) peerList=""; shift ;;
  --peers) peerList="$2"; shift 2 ;;
  --no-rss) rss=no; shift ;;
  -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
  -*) echo "unknown option $1" >&2; exit 2 ;;
  *) build="$1"; shift ;;
  esac
done

targets="kvtw_stream_writer"
# shellcheck source=bench/StreamSetup.sh
. bench/StreamSetup.sh
kvtw_program "$work/vt" 'Emulation=VT\nCharacterSet=UTF-8'
kvtw_program "$work/ansi" 'Emulation=ANSI'
kvtw_program "$work/history" 'Emulation=VT\nCharacterSet=UTF-8\nScrollback=100000'
pacer="$build/bench/kvtw_stream_pacer"
for stream in $streams; do
  "$build/bench/kvtw_stream_writer" --stream "$stream" >"$work/$stream.stream"
done
records="$work/records" # terminal|stream|bytes/s|CPU s|CPU %|X server %|verified|screen
: >"$records"
missing=()
peers=()
for peer in $peerList; do
  if command -v "$peer" >/dev/null; then peers+=("$peer"); else missing+=("$peer"); fi
done

# The CPU seconds of one process so far (0 for none).
cpu_of() {
  [ -n "$1" ] && [ -r "/proc/$1/stat" ] || { echo 0; return; }
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($12 + $13) / hz }' "/proc/$1/stat"
}

# A run of the pacer: terminal label, stream, then the command; its figures go to the records.
paced() {
  local label="$1" stream="$2" out keys=()
  shift 2
  [[ "$label" == kvtw* ]] && keys=(--keys --key-log "$work/keys-$label-$stream")
  # To a file, not a pipe, which a process left behind could hold open.
  QT_QPA_PLATFORM=xcb "$pacer" --baud 0 --seconds "$seconds" --file "$work/$stream.stream" \
    "${keys[@]}" ${xserver:+--watch "$xserver"} --link "$work/line" -- "$@" >"$work/out" \
    2>>"$work/errors" || true
  out="$(cat "$work/out")"
  field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$out"; }
  echo "$label|$stream|$(field rate)|$(field cpu_s)|$(field cpu)|$(field server_cpu)|$(field verified)|$(field screen)" \
    >>"$records"
}

# The shell a peer runs in its window: waits for the go, then cats the stream file $1 until $2
# nanoseconds have passed, asks for the end mark's answer and leaves passes, start, end,
# whether the answer was right and the screen's size (as the pacer asks for it) in $3/done.
cat >"$work/cat.sh" <<'EOF'
stty raw -echo
: >"$3/ready"
while [ ! -e "$3/go" ]; do sleep 0.01; done
t0=$(date +%s%N)
n=0
while :; do
  cat "$1"
  n=$((n + 1))
  t=$(date +%s%N)
  [ $((t - t0)) -ge "$2" ] && break
done
mark="end of $n passes"
printf '\033[0m\033[2J\033[H%s\033[6n' "$mark"
reply=""
IFS= read -r -s -d R -t 60 reply || true
t=$(date +%s%N)
ok=0
[ "$reply" = $'\033[1;'"$((${#mark} + 1))" ] && ok=1
printf '\033[99;99H\033[99B\033[99C\033[6n'
IFS=';' read -r -s -d R -t 10 rows columns || true
echo "$n $t0 $t $ok ${columns:-0}x${rows#*[}" >"$3/done.tmp"
mv "$3/done.tmp" "$3/done"
sleep 600
EOF

# A peer that cats the stream in its own window: label, stream, then the terminal's command
# (the shell and its arguments follow it).
catted() {
  local label="$1" stream="$2" dir="$work/cat" terminal c0 x0 c1 x1 i
  shift 2
  rm -rf "$dir" && mkdir -p "$dir"
  # In a session and process group of its own (setsid runs it as this same process), ended
  # together.
  LC_ALL=C.UTF-8 setsid "$@" bash "$work/cat.sh" "$work/$stream.stream" \
    "$(awk -v s="$seconds" 'BEGIN { printf "%.0f", s * 1e9 }')" "$dir" >/dev/null 2>&1 &
  terminal=$!
  for ((i = 0; i < 400; i++)); do [ -e "$dir/ready" ] && break; sleep 0.05; done
  sleep 0.5
  c0="$(cpu_of "$terminal")" x0="$(cpu_of "$xserver")"
  : >"$dir/go"
  for ((i = 0; i < 6000; i++)); do [ -e "$dir/done" ] && break; sleep 0.02; done
  c1="$(cpu_of "$terminal")" x1="$(cpu_of "$xserver")"
  kill -- -"$terminal" 2>/dev/null || true
  wait "$terminal" 2>/dev/null || true
  [ -e "$dir/done" ] || { echo "$label|$stream|0|0|0|0|0|" >>"$records"; return; }
  read -r n t0 t ok screen <"$dir/done"
  awk -v l="$label" -v s="$stream" -v n="$n" -v size="$(stat -c %s "$work/$stream.stream")" \
    -v t0="$t0" -v t="$t" -v ok="$ok" -v c="$(awk -v a="$c0" -v b="$c1" 'BEGIN { print b - a }')" \
    -v x="$(awk -v a="$x0" -v b="$x1" 'BEGIN { print b - a }')" -v hasx="$xserver" \
    -v screen="$screen" \
    'BEGIN { w = (t - t0) / 1e9; printf "%s|%s|%.0f|%.2f|%.1f|%s|%s|%s\n", l, s, n * size / w, c,
             100 * c / w, hasx == "" ? "" : sprintf("%.1f", 100 * x / w), ok, screen }' >>"$records"
}

run_cell() {
  local who="$1" stream="$2"
  cut -d' ' -f1 /proc/loadavg >>"$work/load"
  case "$who" in
  kvtw-vt) paced "kvtw VT" "$stream" "$work/vt/kvtw" /o ;;
  kvtw-ansi) paced "kvtw ANSI" "$stream" "$work/ansi/kvtw" /o ;;
  putty) paced PuTTY "$stream" putty -serial "$work/line" -sercfg 115200,8,n,1,N ;;
  xterm) catted xterm "$stream" xterm -u8 -geometry 80x24 -e ;;
  urxvt) catted urxvt "$stream" urxvt -geometry 80x24 -e ;;
  st) catted st "$stream" st -g 80x24 -e ;;
  alacritty)
    catted alacritty "$stream" alacritty -o window.dimensions.columns=80 \
      -o window.dimensions.lines=24 -e
    ;;
  esac
}

cells=()
for stream in $streams; do
  cells+=("kvtw-vt $stream")
  [[ "$stream" == ansi-* ]] && cells+=("kvtw-ansi $stream")
  for peer in "${peers[@]}"; do cells+=("$peer $stream"); done
done
for ((r = 1; r <= repetitions; r++)); do
  for cell in "${cells[@]}"; do
    # shellcheck disable=SC2086 # a cell is two words
    run_cell $cell
  done
done

# The median of the numbers on standard input ("-" for none).
# The median of the numbers read, "-" for none (a cell left out: no grep match is no failure).
median() {
  { grep -E '^[0-9.]+$' || true; } | sort -g |
    awk '{ v[NR] = $1 } END { if (!NR) print "-"; else print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
# The median of field $3 of the records of terminal $1 on stream $2.
figure() { awk -F'|' -v t="$1" -v s="$2" -v f="$3" '$1 == t && $2 == s { print $f }' "$records" | median; }
mb() { awk -v v="$1" 'BEGIN { if (v == "-") print "-"; else printf "%.2f", v / 1e6 }'; }

labels=("kvtw VT" "kvtw ANSI")
for peer in "${peers[@]}"; do
  case "$peer" in putty) labels+=(PuTTY) ;; *) labels+=("$peer") ;; esac
done
sort -g "$work/load" | awk -v cores="$(nproc)" '{ v[NR] = $1 } END {
  printf "Load (1-minute average, read before each run): %s to %s, median %s; %d cores.\n\n",
         v[1], v[NR], v[int((NR + 1) / 2)], cores }'
echo "| terminal | stream | MB/s | CPU s (terminal) | CPU % of a core | X server % of a core | answered right | screen |"
echo "|---|---|---|---|---|---|---|---|"
for stream in $streams; do
  for label in "${labels[@]}"; do
    grep -q "^$label|$stream|" "$records" || continue
    ok="$(awk -F'|' -v t="$label" -v s="$stream" '$1 == t && $2 == s { n++; k += $7 } END { print k "/" n }' "$records")"
    screen="$(awk -F'|' -v t="$label" -v s="$stream" '$1 == t && $2 == s && $8 != "" { print $8; exit }' "$records")"
    echo "| $label | $stream | $(mb "$(figure "$label" "$stream" 3)") | $(figure "$label" "$stream" 4) | $(figure "$label" "$stream" 5) | $(figure "$label" "$stream" 6) | $ok | ${screen:--} |"
  done
done
echo
echo "Medians of $repetitions runs of ${seconds} s of streaming each. MB: 10^6 bytes. CPU: the terminal's"
echo "own process; the X server's beside it, since xterm, urxvt and st have it draw their text."
echo "Answered right: runs whose end mark came back with the cursor where the text puts it."
echo
echo "| stream | kvtw VT MB/s | kvtw ANSI MB/s | PuTTY MB/s | VT ahead of PuTTY | VT no slower than ANSI |"
echo "|---|---|---|---|---|---|"
for stream in $streams; do
  vt="$(figure "kvtw VT" "$stream" 3)" ansi="$(figure "kvtw ANSI" "$stream" 3)" putty="$(figure PuTTY "$stream" 3)"
  awk -v s="$stream" -v vt="$vt" -v ansi="$ansi" -v p="$putty" 'function m(v) { return v == "-" ? "-" : sprintf("%.2f", v / 1e6) }
    function ratio(a, b, what) { return (a == "-" || b == "-") ? "-" : (a >= b ? sprintf("met (%.2f×)", a / b) : sprintf("missed (%.2f×, %.0f %% behind)", a / b, 100 * (1 - a / b))) }
    BEGIN { printf "| %s | %s | %s | %s | %s | %s |\n", s, m(vt), m(ansi), m(p), ratio(vt, p), ratio(vt, ansi) }'
done
echo
echo "Keys: xdotool typing \"x\" every 200 ms into kvtw's window, timed to the byte on the line"
echo "(all keys of the $repetitions runs; the quiet figure, before the stream, is mostly xdotool's start)."
echo
echo "| emulation | stream | keys | quiet median (ms) | median under the flood (ms) | p95 under the flood (ms) | ≤ 10 ms |"
echo "|---|---|---|---|---|---|---|"
for stream in $streams; do
  for label in "kvtw VT" "kvtw ANSI"; do
    log="$work/keys-$label-$stream"
    [ -e "$log" ] || continue
    awk '$1 == "quiet" { print $2 }' "$log" | median >"$work/q"
    awk '$1 == "stream" { print $2 }' "$log" | sort -g >"$work/f"
    awk -v e="${label#kvtw }" -v s="$stream" -v q="$(cat "$work/q")" '{ v[NR] = $1 }
      END { if (!NR) { printf "| %s | %s | 0 | %s | none arrived | - | missed |\n", e, s, q; exit }
            med = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
            r = int((NR * 95 + 99) / 100); p = v[r < 1 ? 1 : r]
            printf "| %s | %s | %d | %.1f | %.1f | %.1f | %s |\n", e, s, NR, q, med, p, (med <= 10 && p <= 10) ? "met" : "missed" }' "$work/f"
  done
done

if [ "$rss" = yes ]; then
  # 110000 lines of 132 characters into a 132 x 50 screen ("&View / &Terminal / 132 x 50", the
  # third item from the end of the menu, the last two being Font Size and Host May Set the
  # Clipboard) with a history of 100000 rows.
  "$build/bench/kvtw_stream_writer" --stream full --columns 132 --lines 110000 >"$work/full.stream"
  menu='xdotool key alt+v; sleep 0.3; xdotool key t; sleep 0.3; xdotool key Up Up Up Return; sleep 1'
  QT_QPA_PLATFORM=xcb "$pacer" --baud 0 --seconds 0.01 --file "$work/full.stream" \
    --setup "$menu" --link "$work/line" -- "$work/history/kvtw" /o >"$work/out" 2>>"$work/errors" ||
    true
  out="$(cat "$work/out")"
  field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" <<<"$out"; }
  echo
  echo "| emulation | screen | history | fed | VmRSS before (MiB) | VmRSS after (MiB) | VmHWM (MiB) | answered right |"
  echo "|---|---|---|---|---|---|---|---|"
  awk -v screen="$(field screen)" -v a="$(field rss_start_kb)" -v b="$(field rss_end_kb)" \
    -v h="$(field rss_hwm_kb)" -v ok="$(field verified)" -v bytes="$(field sent)" \
    'BEGIN { printf "| VT | %s | 100000 rows | 110000 lines of 132 characters (%.1f MB) | %.1f | %.1f | %.1f | %s |\n",
             screen, bytes / 1e6, a / 1024, b / 1024, h / 1024, ok == 1 ? "yes" : "no" }'
fi
if grep -q kvtw_stream_pacer "$work/errors" 2>/dev/null; then
  echo
  echo "Runs that failed (counted as not answered above):"
  grep kvtw_stream_pacer "$work/errors" | sed "s|$work/||g" | sort | uniq -c | sed 's/^/    /'
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo
  echo "Not installed, left out: ${missing[*]}."
fi

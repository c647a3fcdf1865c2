#!/usr/bin/env bash
# File transfers on a faulty line: the program against lrzsz, beside lrzsz talking to itself, on
# the paced line of bench/TransferBench.sh with bytes lost, bits flipped, noise bytes inserted one
# at a time or in bursts of 1 to 8 (kvtw_line_pacer --drop / --flip / --noise / --burst, both
# ways, seeded). Run on demand; not part of CI.
#
#   bench/FaultBench.sh [--quick] [--seeds N] [--size BYTES] [--clean-size BYTES]
#                       [--timeout S] [--jobs N] [--bauds "B1 B2..."] [--rates "R1 R2..."]
#                       [--faults "drop flip noise burst"] [--rows "ROW..."] [--raw FILE]
#                       [--lost-byte N] [--no-recovery] [BUILD_DIR]
#
# For each baud rate, each transfer runs once on a clean line (--clean-size bytes, 64 KiB unless
# given) and then with each fault at each rate (--size bytes, 20 KiB unless given), once per seed
# (1 to --seeds, 3 unless given). Every run is classified:
#   identical  the side under test reported success and the file arrived byte for byte (an
#              XMODEM copy may end in 0x1A padding up to its block);
#   aborted    the side under test reported failure: the program showed a message box, an lrzsz
#              program exited with a status other than 0;
#   corrupted  the side under test reported success, but the file differs, is short or missing;
#   hang       the side under test had not ended after --timeout seconds (120 unless given).
# The side under test is the program in its rows. lrzsz's own rows take the lrzsz program in the
# program's place (rb or rx for a download, sb or sx for an upload) from the same runs: sb -k -> rb
# stands beside both the 1K download and the upload (the program uploads 1K blocks).
#
# --rows picks transfers by name: ydown ykdown xdown yup xup zdown zup (the program's: YMODEM,
# YMODEM-1K and XMODEM downloads, YMODEM and XMODEM uploads, ZMODEM download from sz and upload to
# rz) and sb_rb sbk_rb sx_rx sxk_rx sz_rz (lrzsz's; sz -> rz stands beside both ZMODEM rows, read
# from rz for the download and from sz for the upload); all unless given. --rates "" runs the
# clean line (and the recovery runs) alone. --raw keeps one line per run: baud row fault rate seed class seconds span still-moving.
#
# Recovery: each transfer also runs on a --clean-size file with exactly one byte lost, once a data
# byte (the Nth byte the sender puts on the line, --lost-byte N, 30000 unless given) and once an answer (the receiver's 20th
# byte), and the time it took beyond its clean run is its recovery time (--no-recovery skips
# these runs).
#
# It prints one Markdown table per baud rate (the clean line, and all fault runs together) and one
# with a cell per fault and rate. --quick is a smoke run of a minute or two: 4 KiB files, one
# seed, the higher rate only, a 45-second timeout. The runs go side by side, --jobs at a time
# (24 unless given); each is on a line of its own, paced in real time, so they do not share
# bandwidth, but a busy machine still moves the figures.
set -euo pipefail
cd "$(dirname "$0")/.."

build="build-fault-bench"
bauds="38400 115200"
seeds=3
size=20480
clean_size=65536
timeout=120
jobs=24
rates="1e-3 5e-3"
faults="drop flip noise burst"
raw=""
recovery=yes
# Where the one lost byte of a recovery run falls, in the way it is lost.
lost_data_byte=30000
lost_answer_byte=20
all_rows="ydown ykdown xdown yup xup zdown zup sb_rb sbk_rb sx_rx sxk_rx sz_rz"
rows="$all_rows"
while [ $# -gt 0 ]; do
  case "$1" in
  --quick)
    seeds=1 size=4096 clean_size=4096 timeout=45 rates=5e-3
    shift
    ;;
  --no-recovery)
    recovery=no
    shift
    ;;
  --seeds | --size | --clean-size | --timeout | --jobs | --bauds | --rates | --faults | --rows | \
    --raw | --lost-byte)
    [ $# -ge 2 ] || { echo "$1 needs a value" >&2; exit 2; }
    case "$1" in
    --seeds) seeds="$2" ;;
    --size) size="$2" ;;
    --clean-size) clean_size="$2" ;;
    --timeout) timeout="$2" ;;
    --jobs) jobs="$2" ;;
    --bauds) bauds="$2" ;;
    --rates) rates="$2" ;;
    --faults) faults="$2" ;;
    --rows) rows="$2" ;;
    --raw) raw="$2" ;;
    --lost-byte) lost_data_byte="$2" ;;
    esac
    shift 2
    ;;
  -h | --help)
    sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
    exit 0
    ;;
  -*)
    echo "unknown option $1 (see --help)" >&2
    exit 2
    ;;
  *)
    build="$1"
    shift
    ;;
  esac
done
for row in $rows; do
  [[ " $all_rows " == *" $row "* ]] || { echo "no such transfer: $row (see --help)" >&2; exit 2; }
done
for fault in $faults; do
  [[ " drop flip noise burst " == *" $fault "* ]] || { echo "no such fault: $fault" >&2; exit 2; }
done
for number in "$seeds" "$size" "$clean_size" "$timeout" "$jobs" "$lost_data_byte"; do
  [[ "$number" =~ ^[1-9][0-9]*$ ]] || { echo "not a positive whole number: $number" >&2; exit 2; }
done

# shellcheck source=bench/TransferTools.sh
. bench/TransferTools.sh

work="$(mktemp -d)"
trap '[ -n "${KVTW_FAULT_BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT
mkdir -p "$work/results"

# The same bytes on every run and every machine: AES-128-CTR of zeros under a fixed key.
source_of() {
  echo "$work/source/$1/bench.bin"
}
make_source() {
  mkdir -p "$work/source/$1"
  head -c "$1" /dev/zero |
    openssl enc -aes-128-ctr -K 4b5654572066617574742062656e6368 \
      -iv 00000000000000000000000000000000 >"$(source_of "$1")"
}
make_source "$size"
[ -f "$(source_of "$clean_size")" ] || make_source "$clean_size"

# Whether $2 is a copy of $1; with $3 = padded, $1 followed only by 0x1A up to a 1K block.
same_file() {
  local original="$1" copy="$2" padding="${3:-}"
  [ -f "$copy" ] || return 1
  if [ "$padding" != padded ]; then
    cmp -s "$original" "$copy"
    return
  fi
  local n m
  n="$(stat -c %s "$original")"
  m="$(stat -c %s "$copy")"
  [ "$m" -ge "$n" ] && [ $((m - n)) -lt 1024 ] && cmp -s -n "$n" "$original" "$copy" &&
    [ "$(tail -c +$((n + 1)) "$copy" | tr -d '\032' | wc -c)" -eq 0 ]
}

# A field of the pacer's or the driver's report.
field() {
  sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p" "$2" | head -n 1
}

# The pacer's fault options for a run. The sender is end B (an lrzsz program) but for the
# program's uploads, where the program on end A sends.
fault_options() {
  local fault="$1" rate="$2" seed="$3" row="$4" data=b-to-a answers=a-to-b
  if [ "$row" = yup ] || [ "$row" = xup ] || [ "$row" = zup ]; then
    data=a-to-b answers=b-to-a
  fi
  case "$fault" in
  clean) ;;
  lostdata) echo "--lose-$data $lost_data_byte" ;;
  lostanswer) echo "--lose-$answers $lost_answer_byte" ;;
  *) echo "--$fault $rate --seed $seed" ;;
  esac
}

# How long the line must have been quiet at the timeout for a hang to count as stuck rather than
# as a transfer still moving (slowly) when it was stopped: no side that still means to go on is
# silent that long (lrzsz retries every 10 s, the program's receiver gives up after 30 s idle).
quiet_stuck=30

# One run with the program on the linked end. Writes one result line:
#   baud row fault rate seed class seconds span moving
run_program() {
  local baud="$1" row="$2" fault="$3" rate="$4" seed="$5" bytes="$6" out="$7"
  local dir="$work/runs/$row-$baud-$fault-$rate-$seed"
  mkdir -p "$dir/peer" "$dir/program"
  local source copy padding="" peer_command driver_options
  source="$(source_of "$bytes")"
  case "$row" in
  ydown)
    peer_command=(sb -q "$source")
    driver_options=(--download --dir "$dir/program")
    copy="$dir/program/bench.bin"
    ;;
  ykdown)
    peer_command=(sb -q -k "$source")
    driver_options=(--download --dir "$dir/program")
    copy="$dir/program/bench.bin"
    ;;
  xdown)
    peer_command=(sx -q "$source")
    driver_options=(--xmodem --download --to "$dir/program/bench.bin")
    copy="$dir/program/bench.bin"
    padding=padded
    ;;
  yup)
    peer_command=(rb -q)
    driver_options=(--upload "$source")
    copy="$dir/peer/bench.bin"
    ;;
  xup)
    # rx asks for the additive checksum unless told -c; the program speaks CRC-16 only.
    peer_command=(rx -q -c bench.bin)
    driver_options=(--xmodem --upload "$source")
    copy="$dir/peer/bench.bin"
    padding=padded
    ;;
  zdown)
    peer_command=(sz -q "$source")
    driver_options=(--zmodem --download --dir "$dir/program")
    copy="$dir/program/bench.bin"
    ;;
  zup)
    peer_command=(rz -q)
    driver_options=(--zmodem --upload "$source")
    copy="$dir/peer/bench.bin"
    ;;
  esac
  # shellcheck disable=SC2046 # the fault options are words
  "$pacer" --baud "$baud" --timeout $((timeout + 10)) $(fault_options "$fault" "$rate" "$seed" "$row") \
    --link "$dir/line" --cwd "$dir/peer" -- "${peer_command[@]}" >"$dir/pacer.out" 2>"$dir/pacer.err" &
  local pacer_pid=$!
  for _ in $(seq 200); do
    [ -L "$dir/line" ] && break
    sleep 0.05
  done
  timeout $((timeout + 30)) "$driver" --device "$dir/line" "${driver_options[@]}" \
    --limit "$timeout" >"$dir/driver.out" 2>"$dir/driver.err"
  local driver_status=$?
  local message seconds class moving=no
  message="$(sed -n 's/.*message=//p' "$dir/driver.out")"
  seconds="$(field seconds "$dir/driver.out")"
  if [ "$driver_status" -eq 124 ] || [[ "$message" == *"did not end within the limit"* ]]; then
    class=hang
    seconds="$timeout"
    # Still moving: the peer was still at it and the line had carried a byte lately.
    if kill -0 "$pacer_pid" 2>/dev/null; then
      kill -TERM "$pacer_pid" 2>/dev/null
      wait "$pacer_pid"
      awk -v q="$(field quiet_s "$dir/pacer.out")" -v s="$quiet_stuck" 'BEGIN { exit !(q < s) }' &&
        moving=yes
    else
      wait "$pacer_pid"
    fi
  else
    wait "$pacer_pid"
    if [ "$driver_status" -ne 0 ] && [ -z "$message" ]; then
      class=error # the driver could not run the transfer at all
    elif [ -n "$message" ]; then
      class=aborted
    elif same_file "$(source_of "$bytes")" "$copy" "$padding"; then
      class=identical
    else
      class=corrupted
    fi
  fi
  echo "$baud $row $fault $rate $seed $class ${seconds:-0} $(field span_s "$dir/pacer.out") $moving" >"$out"
  echo "$message" >"$dir/message"
}

# One run of lrzsz at both ends; a result line for the receiver's view (row/recv) and one for the
# sender's (row/send).
run_lrzsz() {
  local baud="$1" row="$2" fault="$3" rate="$4" seed="$5" bytes="$6" out="$7"
  local dir="$work/runs/$row-$baud-$fault-$rate-$seed"
  mkdir -p "$dir/sender" "$dir/receiver"
  local source padding="" receiver sender
  source="$(source_of "$bytes")"
  case "$row" in
  sb_rb) sender=(sb -q "$source") receiver="rb -q" ;;
  sbk_rb) sender=(sb -q -k "$source") receiver="rb -q" ;;
  sx_rx) sender=(sx -q "$source") receiver="rx -q -c bench.bin" padding=padded ;;
  sxk_rx) sender=(sx -q -k "$source") receiver="rx -q -c bench.bin" padding=padded ;;
  sz_rz) sender=(sz -q "$source") receiver="rz -q" ;;
  esac
  # shellcheck disable=SC2046 # the fault options are words
  "$pacer" --baud "$baud" --timeout "$timeout" $(fault_options "$fault" "$rate" "$seed" "$row") \
    --run-a "$receiver" --cwd-a "$dir/receiver" --cwd "$dir/sender" -- "${sender[@]}" \
    >"$dir/pacer.out" 2>"$dir/pacer.err"
  local report="$dir/pacer.out" arrived=no span
  same_file "$source" "$dir/receiver/bench.bin" "$padding" && arrived=yes
  span="$(field span_s "$report")"
  : >"$out"
  local view end
  for view in recv:a send:b; do
    end="${view#*:}"
    local class seconds exit_status moving=no
    exit_status="$(field "exit_$end" "$report")"
    seconds="$(field "end_${end}_s" "$report")"
    if [ "$(field status "$report")" = hang ] && [ "$exit_status" -ge 128 ] &&
      awk -v t="$seconds" -v l="$timeout" 'BEGIN { exit !(t + 0 >= l) }'; then
      class=hang # still running when the timeout struck
      seconds="$timeout"
      awk -v q="$(field quiet_s "$report")" -v s="$quiet_stuck" 'BEGIN { exit !(q < s) }' &&
        moving=yes
    elif [ -z "$exit_status" ]; then
      class=error
    elif [ "$exit_status" -ne 0 ]; then
      class=aborted
    elif [ "$arrived" = yes ]; then
      class=identical
    else
      class=corrupted
    fi
    echo "$baud $row/${view%:*} $fault $rate $seed $class ${seconds:-0} ${span:-0} $moving" >>"$out"
  done
}

# The runs, as "baud row fault rate seed": the clean line first, so that its times see the least
# of the crowd, then the fault runs, the longest (uploads, the higher rate) first.
program_rows="ydown ykdown xdown yup xup zdown zup"
lrzsz_rows="sb_rb sbk_rb sx_rx sxk_rx sz_rz"
clean_runs=()
fault_runs=()
chosen() {
  [[ " $rows " == *" $1 "* ]]
}
for baud in $bauds; do
  for row in $program_rows $lrzsz_rows; do
    chosen "$row" || continue
    clean_runs+=("$baud $row clean 0 0")
    if [ "$recovery" = yes ]; then
      clean_runs+=("$baud $row lostdata 0 0" "$baud $row lostanswer 0 0")
    fi
  done
done
for rate in $(tr " " "\n" <<<"$rates" | sort -gr); do
  for row in yup xup zup $lrzsz_rows ydown ykdown xdown zdown; do
    chosen "$row" || continue
    for baud in $bauds; do
      for fault in $faults; do
        for seed in $(seq "$seeds"); do
          fault_runs+=("$baud $row $fault $rate $seed")
        done
      done
    done
  done
done

done_count=0
total=$((${#clean_runs[@]} + ${#fault_runs[@]}))
run_one() {
  set +e +o pipefail
  local number="$1" baud="$2" row="$3" fault="$4" rate="$5" seed="$6"
  local bytes="$size" out="$work/results/$number"
  [ "$fault" = clean ] || [ "$fault" = lostdata ] || [ "$fault" = lostanswer ] &&
    bytes="$clean_size"
  case " $lrzsz_rows " in
  *" $row "*) run_lrzsz "$baud" "$row" "$fault" "$rate" "$seed" "$bytes" "$out" ;;
  *) run_program "$baud" "$row" "$fault" "$rate" "$seed" "$bytes" "$out" ;;
  esac
  echo "[$number/$total] $(tr '\n' ';' <"$out")" >&2
}
# Runs the given runs, $jobs at a time.
run_pool() {
  local run
  for run in "$@"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
    done_count=$((done_count + 1))
    # shellcheck disable=SC2086 # a run is words
    run_one "$done_count" $run &
  done
  wait
}
started=$(date +%s)
echo "$total runs, $jobs at a time" >&2
run_pool "${clean_runs[@]}"
run_pool "${fault_runs[@]}"
elapsed=$(($(date +%s) - started))
cat "$work"/results/* >"$work/all"
[ -z "$raw" ] || cp "$work/all" "$raw"

# The tables.
awk -v bauds="$bauds" -v size="$size" -v clean_size="$clean_size" -v seeds="$seeds" \
  -v timeout="$timeout" -v rates="$rates" -v faults="$faults" -v elapsed="$elapsed" \
  -v total="$total" -v quiet="$quiet_stuck" -v jobs="$jobs" -v recovery="$recovery" '
function median(list,    n, v, i, j, t) {
  n = split(list, v, " ")
  if (n == 0) return "-"
  for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) {
    t = v[j]; v[j] = v[j - 1]; v[j - 1] = t
  }
  return sprintf("%.1f", n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2)
}
{
  baud = $1; row = $2; fault = $3; rate = $4; class = $6; seconds = $7; span = $8; moving = $9
  present[row] = 1
  if (fault == "clean") {
    cleanclass[baud, row] = class; cleanspan[baud, row] = span; cleantime[baud, row] = seconds
    next
  }
  if (fault == "lostdata" || fault == "lostanswer") {
    recclass[baud, row, fault] = class; rectime[baud, row, fault] = seconds
    next
  }
  k = baud SUBSEP row
  runs[k]++; count[k, class]++
  if (class == "hang" && moving == "yes") movingcount[k]++
  if (class != "hang" && class != "error") times[k] = times[k] " " seconds
  c = k SUBSEP fault SUBSEP rate
  cellruns[c]++; cellcount[c, class]++
  if (class != "hang" && class != "error") celltimes[c] = celltimes[c] " " seconds
}
END {
  nrows = split("ydown ykdown xdown yup xup zdown zup", program, " ")
  split("sb_rb/recv sbk_rb/recv sx_rx/recv sbk_rb/send sxk_rx/send sz_rz/recv sz_rz/send", peer, " ")
  label["ydown"] = "YMODEM download: sb → kvtw"
  label["ykdown"] = "YMODEM-1K download: sb -k → kvtw"
  label["xdown"] = "XMODEM download: sx → kvtw"
  label["yup"] = "YMODEM upload (1K blocks): kvtw → rb"
  label["xup"] = "XMODEM upload (1K blocks): kvtw → rx -c"
  label["zdown"] = "ZMODEM download: sz → kvtw"
  label["zup"] = "ZMODEM upload: kvtw → rz"
  label["sz_rz/recv"] = "lrzsz: sz → rz (rz under test)"
  label["sz_rz/send"] = "lrzsz: sz → rz (sz under test)"
  label["sb_rb/recv"] = "lrzsz: sb → rb (rb under test)"
  label["sbk_rb/recv"] = "lrzsz: sb -k → rb (rb under test)"
  label["sx_rx/recv"] = "lrzsz: sx → rx -c (rx under test)"
  label["sbk_rb/send"] = "lrzsz: sb -k → rb (sb under test)"
  label["sxk_rx/send"] = "lrzsz: sx -k → rx -c (sx under test)"
  nb = split(bauds, baudlist, " ")
  nr = split(rates, ratelist, " ")
  nf = split(faults, faultlist, " ")
  for (b = 1; b <= nb; b++) {
    baud = baudlist[b]
    printf "### %s baud\n\n", baud
    printf "Clean line: %d bytes; faults: %d bytes, %s at %s, %d seed%s each (%d runs a row); " \
      "hang: not ended after %d s.\n\n", clean_size, size, faults, rates, seeds,
      seeds == 1 ? "" : "s", nf * nr * seeds, timeout
    print "| transfer | clean: span (s) | clean: efficiency | identical | aborted | corrupted | hang (still moving) | median time (s) |"
    print "|---|---|---|---|---|---|---|---|"
    for (i = 1; i <= nrows; i++) for (side = 1; side <= 2; side++) {
      row = side == 1 ? program[i] : peer[i]
      if (!(row in present)) continue
      k = baud SUBSEP row
      if ((baud, row) in cleanclass) {
        if (cleanclass[baud, row] == "identical") {
          cs = sprintf("%.2f", cleanspan[baud, row])
          ce = cleanspan[baud, row] > 0 ? sprintf("%.2f", clean_size * 10 / baud / cleanspan[baud, row]) : "-"
        } else { cs = cleanclass[baud, row]; ce = "-" }
      } else { cs = "-"; ce = "-" }
      hang = count[k, "hang"] + 0
      hangtext = hang == 0 ? "0" : sprintf("%d (%d)", hang, movingcount[k] + 0)
      extra = count[k, "error"] ? sprintf(" [%d error]", count[k, "error"]) : ""
      printf "| %s | %s | %s | %d | %d | %d | %s | %s%s |\n", label[row], cs, ce,
        count[k, "identical"], count[k, "aborted"], count[k, "corrupted"], hangtext,
        median(times[k]), extra
    }
    printf "\nBy fault (identical/aborted/corrupted/hang, then the median time in seconds of the runs that ended):\n\n"
    header = "| transfer |"; rule = "|---|"
    for (f = 1; f <= nf; f++) for (r = 1; r <= nr; r++) {
      header = header " " faultlist[f] " " ratelist[r] " |"; rule = rule "---|"
    }
    print header; print rule
    for (i = 1; i <= nrows; i++) for (side = 1; side <= 2; side++) {
      row = side == 1 ? program[i] : peer[i]
      if (!(row in present)) continue
      line = "| " label[row] " |"
      for (f = 1; f <= nf; f++) for (r = 1; r <= nr; r++) {
        c = baud SUBSEP row SUBSEP faultlist[f] SUBSEP ratelist[r]
        line = line sprintf(" %d/%d/%d/%d %s |", cellcount[c, "identical"], cellcount[c, "aborted"],
          cellcount[c, "corrupted"], cellcount[c, "hang"], median(celltimes[c]))
      }
      print line
    }
    if (recovery == "yes") {
      printf "\nRecovery from one lost byte (%d-byte file): the time beyond the clean run, in seconds, or how the run ended:\n\n", clean_size
      print "| transfer | clean: time (s) | lost data byte | lost answer |"
      print "|---|---|---|---|"
      for (i = 1; i <= nrows; i++) for (side = 1; side <= 2; side++) {
        row = side == 1 ? program[i] : peer[i]
        if (!(row in present)) continue
        clean = (baud, row) in cleanclass && cleanclass[baud, row] == "identical"
        line = sprintf("| %s | %s |", label[row], clean ? sprintf("%.1f", cleantime[baud, row]) : "-")
        split("lostdata lostanswer", lost, " ")
        for (l = 1; l <= 2; l++) {
          c = recclass[baud, row, lost[l]]
          if (c == "identical" && clean)
            line = line sprintf(" %+.1f |", rectime[baud, row, lost[l]] - cleantime[baud, row])
          else
            line = line " " (c == "" ? "-" : c) " |"
        }
        print line
      }
    }
    print ""
  }
  print "efficiency: the bytes of the file alone at the line speed (bytes × 10 / baud) over the clean"
  print "run'"'"'s span (first byte on the line to the last), as in bench/TransferBench.sh. time: from the"
  print "start to the end of the side under test, for the runs that ended (not the hangs). hang (still"
  print "moving): of the hangs, those whose line had carried a byte in the last " quiet " s: slow, not stuck."
  print "lrzsz rows come from the same runs of lrzsz at both ends, read from the receiver or the sender."
  printf "%d runs in %d s, %d at a time.\n", total, elapsed, jobs
}' "$work/all"

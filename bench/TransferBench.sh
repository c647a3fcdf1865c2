#!/usr/bin/env bash
# File transfer time against lrzsz on a line paced at 38400 baud, as a fraction of the line's own
# limit (bytes x 10 bits / 38400), beside lrzsz talking to itself on the same line. Run on demand
# (it takes about two minutes); not part of CI.
#
#   bench/TransferBench.sh [BUILD_DIR]
#
# The line is kvtw_line_pacer: two pseudo-terminals joined by a relay that carries one byte per
# 10 bit times each way. The program's side is kvtw_transfer_driver: the program's window code and
# real serial driver on the fake host, its clock following real time. A row's time is the span
# from the first byte on the line to the last.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build-transfer-bench}"
baud=38400
size=65536

# shellcheck source=bench/TransferTools.sh
. bench/TransferTools.sh

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
head -c "$size" /dev/urandom >"$work/bench.bin"
limit="$(awk -v n="$size" -v b="$baud" 'BEGIN { printf "%.2f", n * 10 / b }')"

# A fresh directory for one side of one row.
fresh() {
  rm -rf "$work/$1"
  mkdir -p "$work/$1"
  echo "$work/$1"
}

# The pacer's span, after checking that the copy equals the original.
span_of() {
  local report="$1" copy="$2"
  if ! cmp -s "$work/bench.bin" "$copy"; then
    echo "the file did not arrive whole ($copy)" >&2
    echo "failed"
    return
  fi
  sed -n 's/.*span_s=\([0-9.]*\).*/\1/p' "$report"
}

# A row with the program on the line's linked end: $1 download|upload, then lrzsz's command.
program_row() {
  local direction="$1"
  shift
  local peer program
  peer="$(fresh peer)"
  program="$(fresh program)"
  rm -f "$work/line"
  "$pacer" --baud "$baud" --link "$work/line" --cwd "$peer" -- "$@" >"$work/pacer.out" &
  local pacer_pid=$!
  for _ in $(seq 100); do
    [ -L "$work/line" ] && break
    sleep 0.05
  done
  if [ "$direction" = download ]; then
    "$driver" --device "$work/line" --download --dir "$program" >"$work/driver.out" || true
    wait "$pacer_pid" || true
    span_of "$work/pacer.out" "$program/bench.bin"
  else
    "$driver" --device "$work/line" --upload "$work/bench.bin" >"$work/driver.out" || true
    wait "$pacer_pid" || true
    span_of "$work/pacer.out" "$peer/bench.bin"
  fi
}

# A row with lrzsz at both ends: rb receiving what sb sends with the given options.
baseline_row() {
  local sender receiver
  sender="$(fresh sender)"
  receiver="$(fresh receiver)"
  "$pacer" --baud "$baud" --run-a "rb -q" --cwd-a "$receiver" --cwd "$sender" -- \
    sb -q "$@" "$work/bench.bin" >"$work/pacer.out" || true
  span_of "$work/pacer.out" "$receiver/bench.bin"
}

row() {
  local what="$1" time="$2"
  local fraction
  fraction="$(awk -v l="$limit" -v t="$time" 'BEGIN { if (t + 0 > 0) printf "%.2f", l / t; else print "-" }')"
  printf '| %-44s | %8s | %9s | %12s |\n' "$what" "$time" "$limit" "$fraction"
}

echo "File transfer of $size bytes on a line paced at $baud baud (8N1, 10 bits a byte)"
echo
printf '| %-44s | %8s | %9s | %12s |\n' "transfer" "time (s)" "limit (s)" "limit / time"
printf '|%s|%s|%s|%s|\n' "----------------------------------------------" "----------" \
  "-----------" "--------------"
row "YMODEM download, 128-byte blocks: sb -> kvtw" "$(program_row download sb -q "$work/bench.bin")"
row "lrzsz itself, 128-byte blocks: sb -> rb" "$(baseline_row)"
row "YMODEM download, 1K blocks: sb -k -> kvtw" "$(program_row download sb -q -k "$work/bench.bin")"
row "lrzsz itself, 1K blocks: sb -k -> rb" "$(baseline_row -k)"
row "YMODEM upload, 1K blocks: kvtw -> rb" "$(program_row upload rb -q)"
echo
echo "limit: the bytes of the file alone at the line's speed (block overhead and answers not counted)."
echo "rb waits for a quiet second after each EOT, twice (before its ACK and before asking for"
echo "the next header): about 2 s of every row that has rb in it."

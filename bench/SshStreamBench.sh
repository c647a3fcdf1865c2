#!/usr/bin/env bash
# The real program draining an SSH session (the host's shell `cat`s a large file) beside xterm
# running OpenSSH's ssh and PuTTY's `putty -ssh`, to the same sshd on 127.0.0.1: bytes a second
# through each, and the time a key typed during the flood takes to reach the host. Run on
# demand, as root (sshd logs in the user it runs as); not part of CI. Everything runs in real
# windows on an X display (a private Xvfb with openbox when none is set).
#
#   bench/SshStreamBench.sh [--mib N] [--repetitions N] [--no-peers] [BUILD_DIR]
#
# The host's file is about N MiB (32 unless given) of 79-character lines of printable ASCII. Each run
# starts the terminal with a session whose command is the host's side (a script of this bench,
# as sshd's ForceCommand, on a PTY): it waits for the window to settle, reads the terminal's
# keys byte by byte with their arrival times, `cat`s the file, then asks the terminal for its
# cursor position (ESC [ 6 n) and takes the time its answer arrives: the file's bytes over that
# span are the figure. Meanwhile xdotool types "x" into the focused window (the terminal's)
# every 200 ms, each send's time logged; a key's latency is its arrival at the host less its
# send. kvtw runs in its VT emulation (UTF-8) at its default size, dialing
# ssh://root@127.0.0.1:PORT from the command line; xterm runs `ssh` at 80 x 24; PuTTY its own
# SSH at its default 80 x 24. The runs are interleaved, N of each (3 unless given), and the
# medians printed. The client key and the host key are made for the run; the host key is
# known to each client beforehand, so nothing is asked.
set -euo pipefail
cd "$(dirname "$0")/.."

build="build-stream-bench"
mib=32
repetitions=3
peerList="xterm putty"
while [ $# -gt 0 ]; do
  case "$1" in
  --mib) mib="$2"; shift 2 ;;
  --repetitions) repetitions="$2"; shift 2 ;;
  --no-peers) peerList=""; shift ;;
  -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
  -*) echo "unknown option $1" >&2; exit 2 ;;
  *) build="$1"; shift ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "needs root: sshd logs in only the user it runs as" >&2; exit 2; }
command -v /usr/sbin/sshd >/dev/null || { echo "needs openssh-server" >&2; exit 2; }

targets=""
# shellcheck source=bench/StreamSetup.sh
. bench/StreamSetup.sh

# The host: keys, the file, the session's command, sshd on a free port.
home="$work/home"
mkdir -p "$home/.ssh" /run/sshd
chmod 700 "$home/.ssh"
ssh-keygen -q -t ed25519 -N '' -C bench-host -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -C bench-client -f "$home/.ssh/id_ed25519"
cp "$home/.ssh/id_ed25519.pub" "$work/authorized_keys"
head -c $((mib * 1024 * 1024 / 80 * 79 / 4 * 3)) /dev/urandom | base64 -w 79 >"$work/big.txt"
size=$(stat -c %s "$work/big.txt")
port=$((20000 + RANDOM % 20000))
cat >"$work/host.sh" <<EOF
#!/bin/sh
# The host's side of one run: keys and the end answer timed, the file sent.
run="$work/run"
sleep 1.5
stty -icanon -echo min 1
# The terminal as the reader's input: a job in the background would read nothing otherwise.
exec 3<&0
( while :; do
    c=\$(dd bs=1 count=1 <&3 2>/dev/null | od -An -tx1 | tr -d ' ')
    [ -n "\$c" ] || exit 0
    echo "\$(date +%s.%N) \$c" >>"\$run/received"
  done ) &
reader=\$!
date +%s.%N >"\$run/start"
cat "$work/big.txt"
printf '\\033[6n'
while ! grep -q ' 52\$' "\$run/received" 2>/dev/null; do sleep 0.01; done
grep ' 52\$' "\$run/received" | head -n 1 | cut -d' ' -f1 >"\$run/end"
kill \$reader 2>/dev/null
exit 0
EOF
chmod +x "$work/host.sh"
cat >"$work/sshd_config" <<EOF
ListenAddress 127.0.0.1
HostKey $work/host_key
AuthorizedKeysFile $work/authorized_keys
PidFile none
StrictModes no
UsePAM no
PermitRootLogin yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PrintMotd no
PrintLastLog no
ForceCommand $work/host.sh
EOF
/usr/sbin/sshd -D -e -f "$work/sshd_config" -p "$port" 2>"$work/sshd.log" &
pids+=($!)
sleep 1
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$work/host_key.pub")" >"$home/.ssh/known_hosts"
fingerprint=$(ssh-keygen -l -E sha256 -f "$work/host_key.pub" | cut -d' ' -f2)
command -v puttygen >/dev/null && puttygen "$home/.ssh/id_ed25519" -O private -o "$work/key.ppk" 2>/dev/null

kvtw_dir="$work/kvtw"
mkdir -p "$kvtw_dir"
cp "$build/kvtw" "$build/quv.clr" "$kvtw_dir/"
printf '[PORTS]\nCOM1=telnet\n[MODEM]\nInitString=\n[TERMINAL]\nEmulation=VT\nCharacterSet=UTF-8\n' \
  >"$kvtw_dir/kvtw.INI"

peers=()
missing=()
for peer in $peerList; do
  if command -v "$peer" >/dev/null; then peers+=("$peer"); else missing+=("$peer"); fi
done

records="$work/records" # terminal|bytes/s
keys="$work/keys"       # terminal latency-ms
: >"$records"
: >"$keys"

# One run of a terminal (label), started by the command after it.
run_one() {
  local label="$1" pid sends="$work/run/sends" waited=0
  shift
  rm -rf "$work/run"
  mkdir -p "$work/run"
  HOME="$home" QT_QPA_PLATFORM=xcb "$@" >/dev/null 2>>"$work/errors" &
  pid=$!
  while [ ! -e "$work/run/start" ] && [ $waited -lt 300 ]; do sleep 0.1; waited=$((waited + 1)); done
  : >"$sends"
  while [ ! -e "$work/run/end" ] && [ $waited -lt 900 ]; do
    date +%s.%N >>"$sends"
    xdotool key x 2>/dev/null || true
    sleep 0.2
    waited=$((waited + 2))
  done
  if [ -e "$work/run/end" ] && [ -s "$work/run/end" ]; then
    awk -v s="$(cat "$work/run/start")" -v e="$(cat "$work/run/end")" -v n="$size" -v t="$label" \
      'BEGIN { printf "%s|%.0f\n", t, n / (e - s) }' >>"$records"
    # The keys in order: the nth "x" (78) that arrived against the nth send, while the flood ran.
    awk -v t="$label" -v e="$(cat "$work/run/end")" 'FNR == NR { sent[++n] = $1; next }
      $2 == "78" { if (++m <= n && $1 <= e) printf "%s %.1f\n", t, ($1 - sent[m]) * 1000 }' \
      "$sends" "$work/run/received" >>"$keys"
  else
    echo "$label: the run did not end" >>"$work/errors"
  fi
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.5
}

for _ in $(seq "$repetitions"); do
  run_one "kvtw" "$kvtw_dir/kvtw" "ssh://root@127.0.0.1:$port"
  for peer in "${peers[@]}"; do
    case "$peer" in
    xterm)
      run_one "xterm + ssh" xterm -geometry 80x24 -e ssh -q -p "$port" -i "$home/.ssh/id_ed25519" \
        -o UserKnownHostsFile="$home/.ssh/known_hosts" -o StrictHostKeyChecking=yes -o BatchMode=yes \
        -t root@127.0.0.1 ;;
    putty)
      run_one "putty -ssh" putty -ssh -P "$port" -i "$work/key.ppk" -hostkey "$fingerprint" \
        root@127.0.0.1 ;;
    esac
  done
done

median() { sort -g | awk '{ v[NR] = $1 } END { if (!NR) { print "-"; exit } print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "SSH session drained: $size bytes of 79-character lines, $repetitions runs each, medians."
echo
echo "| terminal | MB/s | keys timed | key median (ms) | key p95 (ms) |"
echo "|---|---|---|---|---|"
for label in "kvtw" "xterm + ssh" "putty -ssh"; do
  grep -q "^$label|" "$records" || continue
  rate=$(awk -F'|' -v t="$label" '$1 == t { print $2 }' "$records" | median)
  awk -v t="$label" '{ l = $NF; $NF = ""; sub(/ $/, ""); if ($0 == t) print l }' "$keys" | sort -g >"$work/k"
  awk -v t="$label" -v r="$rate" '{ v[NR] = $1 }
    END { med = NR ? (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) : 0
          p = NR ? v[int((NR * 95 + 99) / 100)] : 0
          printf "| %s | %.2f | %d | %.1f | %.1f |\n", t, r / 1e6, NR, med, p }' "$work/k"
done
[ ${#missing[@]} -eq 0 ] || echo "Not installed, left out: ${missing[*]}"
if [ -s "$work/errors" ] && grep -q "did not end" "$work/errors"; then
  echo
  grep "did not end" "$work/errors" | sort | uniq -c | sed 's/^/    /'
fi

#!/usr/bin/env bash
# The VT emulation's throughput against libvterm's (bench/VtBench.cpp): installs libvterm-dev
# when it is missing, builds the benchmarks in release mode and prints a table of the medians of
# interleaved repetitions, the two terminals on each stream and size side by side, and the median
# of their time ratios from passes made in turns.
#   bench/VtBench.sh [--repetitions N] [--min-time SECONDS] [--filter REGEX]
set -euo pipefail
cd "$(dirname "$0")/.."

repetitions=5
min_time=0.5
filter='^Vt/(kvtw|libvterm)/'
paired_filter='^Vt/paired/'
while [ $# -gt 0 ]; do
  case "$1" in
  --repetitions) repetitions="$2"; shift 2 ;;
  --min-time) min_time="$2"; shift 2 ;;
  --filter) filter="$2"; paired_filter="$2"; shift 2 ;;
  *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done

scripts/setup.sh test
if ! dpkg-query -W -f='${Status}' libvterm-dev 2>/dev/null | grep -q "install ok installed"; then
  echo "Installing: libvterm-dev (the peer the benchmark measures against)"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    libvterm-dev </dev/null
fi
# The same configuration as bench/run.sh, so the two share the build directory.
scripts/build.sh build-bench -DCMAKE_BUILD_TYPE=Release -DKVTW_TESTS=OFF -DKVTW_GUI=ON -DKVTW_BENCH=ON

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
build-bench/bench/kvtw_vt_bench --benchmark_filter="$filter" --benchmark_min_time="$min_time" \
  --benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true | tee "$out"
# Both terminals in turns, pass by pass (the ratio a slow spell of the machine moves least).
if build-bench/bench/kvtw_vt_bench --benchmark_list_tests | grep -q '^Vt/paired/'; then
  build-bench/bench/kvtw_vt_bench --benchmark_filter="$paired_filter" | tee -a "$out"
fi

# Rows "Vt/<terminal>/<stream>/<size>_median ... bytes_per_second=<n><unit>/s ...", the rate in
# binary units (M: 2^20 bytes); the table gives MB/s of 10^6 bytes.
awk '
  function mbs(field,   v, u) {
    sub(/^bytes_per_second=/, "", field); sub(/\/s$/, "", field)
    u = substr(field, length(field)); v = substr(field, 1, length(field) - 1) + 0
    if (u == "k") return v / 1024 * 1.048576
    if (u == "M") return v * 1.048576
    if (u == "G") return v * 1024 * 1.048576
    return field / 1e6
  }
  $1 ~ /^Vt\/.*_median$/ {
    name = $1; sub(/_median$/, "", name); split(name, part, "/")
    key = part[3] "/" part[4]
    for (i = 2; i <= NF; ++i) if ($i ~ /^bytes_per_second=/) rate[part[2], key] = mbs($i)
    seen[key] = 1
  }
  $1 ~ /^Vt\/paired\// {
    split($1, part, "/"); key = part[3] "/" part[4]
    for (i = 2; i <= NF; ++i) if ($i ~ /^ratio=/) { v = $i; sub(/^ratio=/, "", v); paired[key] = v + 0 }
  }
  END {
    # In the order the benchmark defines them (its output is interleaved at random).
    ns = split("ascii utf8 sgr256 truecolour cursor scroll", streams, " ")
    nz = split("80x24 132x50", sizes, " ")
    print ""
    print "| stream | screen | KVTW MB/s | libvterm MB/s | ratio of the medians | paired ratio | target ≥ 3× (paired) |"
    print "|---|---|---|---|---|---|---|"
    for (z = 1; z <= nz; ++z) for (t = 1; t <= ns; ++t) {
      key = streams[t] "/" sizes[z]
      if (!(key in seen)) continue
      split(key, k, "/")
      kv = rate["kvtw", key]; lv = rate["libvterm", key]
      pr = (key in paired) ? sprintf("%.2f×", paired[key]) : "-"
      met = (key in paired) ? (paired[key] >= 3 ? "met" : "missed") : "-"
      if (lv > 0) printf "| %s | %s | %.0f | %.1f | %.2f× | %s | %s |\n", k[1], k[2], kv, lv, kv / lv, pr, met
      else printf "| %s | %s | %.0f | - | - | - | - |\n", k[1], k[2], kv
    }
  }' "$out"

#!/usr/bin/env bash
# The log viewer's speed beside its limits and its peers, each measured in
# the same run and the same page-cache state, as two tables:
#
# 1. The search phase (from the "P" option to the matching line or
#    "Not Found!"), on generated callers logs (default 1 GB and 4 GB), with
#    the needle on the last line and absent, in both page-cache states:
#      W  written: the file as its writer left it in the page cache (small
#         pages), right after it is made and written back;
#      R  read back: evicted (posix_fadvise DONTNEED, through dd
#         iflag=nocache; no root needed) and read back with cat, as a log
#         read before is held (large folios).
#      C  cold: evicted before each run of each command (outside its time),
#         as a log on a disk or a share that nothing has read yet.
#    Beside it: the two bare single-thread passes over the same file, a
#    128 KiB read() loop and a whole-file mmap + memchr; the limit is the
#    faster of the two (cold: the read() loop, one sequential stream); and
#    the peer, rg -m1 -F. Each state on all cores and on two (taskset -c
#    0,1, the program and the peers alike). Goals: at most 0.6 x the limit on
#    all cores (4 or more), 0.75 x on two, within 1.1 x the read() loop
#    cold, and faster than rg in every row.
# 2. A non-stop listing into an 80 x 25 pty (default 100 MB and 1 GB),
#    beside a read() loop of the same file on the same kind of pty (the
#    limit) and cat and less +G as peers (logview_list_bench). Goal: at most
#    2 x the read() loop.
#
# Every search figure is a whole process's time, the median of RUNS (default
# 5) after one warm-up round, the commands of a table's rows run in turn so
# that a shared machine's drifting load weighs on each alike; the listing's
# are medians from fork to drained end, its sides run in turn too. anon_KB is the search's private memory (RssAnon) at the
# matching line.
#
#   bench/logview/run_search_bench.sh [SEARCH_MB...] [-- LIST_MB...]
#
# The logs go to $ORVANTIS_BENCH_DIR (default /tmp/orvantis-bench), never into
# the repository, and are deleted at the end; each is made afresh for the
# written state. A 4 GB log needs 4 GB free there.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

sizes=()
listed_sizes=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  sizes+=("$1")
  shift
done
if [ $# -gt 0 ]; then
  shift
  listed_sizes=("$@")
fi
[ ${#sizes[@]} -gt 0 ] || sizes=(1024 4096)
[ ${#listed_sizes[@]} -gt 0 ] || listed_sizes=(100 1024)
dir="${ORVANTIS_BENCH_DIR:-/tmp/orvantis-bench}"
runs="${RUNS:-5}"
needles=("Jex Qwyzk" "Qzx Absent")  # the first as bench/logview/BenchNeedles.h has it
needle_names=(last absent)

# Each tool and the Debian package it comes in.
for pair in rg:ripgrep dd:coreutils less:less taskset:util-linux; do
  tool="${pair%%:*}"
  command -v "$tool" >/dev/null ||
    { echo "missing: $tool (apt-get install ${pair#*:})" >&2; exit 1; }
done

bench/configure-release.sh
cmake --build build/release --target logview_bench_logs logview_search_bench logview_list_bench \
  >/dev/null
bin=build/release/bench/logview

mkdir -p "$dir"
made=()
trap 'rm -f "${made[@]}"' EXIT

# Runs the commands given (each one shell command line, as eval reads it)
# round-robin, one warm-up round and then $runs timed rounds, so that a
# machine whose load drifts weighs on each alike; prints each command's
# median in ms, in order. A command that finds nothing exits 1, which is
# its answer, not a failure.
medians_ms() {
  local -a times=()
  local round i start end
  for ((round = 0; round <= runs; round++)); do
    for ((i = 1; i <= $#; i++)); do
      [ -z "$prepare" ] || eval "$prepare"
      start=$EPOCHREALTIME
      eval "$pin${!i}" >/dev/null 2>&1 || true
      end=$EPOCHREALTIME
      [ "$round" -eq 0 ] || times+=("$i $start $end")
    done
  done
  for ((i = 1; i <= $#; i++)); do
    printf '%s\n' "${times[@]}" | awk -v i="$i" '$1 == i { print ($3 - $2) * 1000 }' | sort -g |
      awk '{ v[NR] = $1 } END { printf "%.1f ", v[int((NR + 1) / 2)] }'
  done
  echo
}
field() {  # key=value from the bench's line
  tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p"
}
evict() {
  dd if="$1" iflag=nocache count=0 status=none
}
make_log() {  # MB path: made afresh and written back, so the flush runs under no figure
  rm -f "$2"
  made+=("$2")
  "$bin/logview_bench_logs" callers "$1" "$2"
  sync "$2"
}

failed=0
prepare=""  # run before each timed command, outside its time
pin=""      # put before each timed command: the cores it may run on
search_rows() {  # file size_label state cores
  local file="$1" bytes i needle read_ms map_ms ours_last ours_absent rg_last rg_absent limit
  local ours rg anon verdict quoted
  bytes="$(stat -c %s "$file")"
  quoted="$(printf %q "$file")"
  read -r read_ms map_ms ours_last ours_absent rg_last rg_absent <<<"$(medians_ms \
    "$bin/logview_search_bench --read-only $quoted 1" \
    "$bin/logview_search_bench --mmap-only $quoted 1" \
    "$bin/logview_search_bench $quoted '${needles[0]}' 1" \
    "$bin/logview_search_bench $quoted '${needles[1]}' 1" \
    "rg -m1 -F '${needles[0]}' $quoted" \
    "rg -m1 -F '${needles[1]}' $quoted")"
  limit="$(awk -v a="$read_ms" -v b="$map_ms" 'BEGIN { print (a < b ? a : b) }')"
  # The goal of the row: cold, the one sequential stream; else the limit's share.
  local most=0.6
  [ "$4" = all ] || most=0.75
  if [ "$3" = C ]; then limit="$read_ms" most=1.1; fi
  for i in "${!needles[@]}"; do
    needle="${needles[$i]}"
    if [ "$i" -eq 0 ]; then ours="$ours_last" rg="$rg_last"; else ours="$ours_absent" rg="$rg_absent"; fi
    anon="$(field "$($pin "$bin/logview_search_bench" "$file" "$needle" 1)" rss_anon_kb)"
    verdict="$(awk -v o="$ours" -v l="$limit" -v r="$rg" -v m="$most" \
      'BEGIN { print (o <= m * l && o < r) ? "met" : "NOT met" }')"
    [ "$verdict" = met ] || failed=1
    awk -v size="$2" -v state="$3" -v cores="$4" -v needle="${needle_names[$i]}" -v o="$ours" -v b="$bytes" \
        -v rd="$read_ms" -v mp="$map_ms" -v l="$limit" -v r="$rg" -v anon="$anon" \
        -v verdict="$verdict" 'BEGIN {
      printf "%-6s %-5s %-5s %-7s %9.1f %6.2f %9.1f %9.1f %6.2f %9.1f %6.2f %8s  %s\n", size,
        state, cores, needle, o, b / o / 1e6, rd, mp, o / l, r, o / r, anon, verdict }'
  done
}

echo "Search phase, medians of $runs runs (ms; GB/s of orvantis; x_limit = orvantis / the"
echo "faster of read() and mmap+memchr, cold: / read(); x_rg = orvantis / rg -m1 -F). Goals:"
echo "x_limit <= 0.60 on all cores, <= 0.75 on two (taskset -c 0,1), <= 1.10 cold; x_rg < 1.00."
echo "Load at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores."
printf '%-6s %-5s %-5s %-7s %9s %6s %9s %9s %6s %9s %6s %8s  %s\n' size state cores needle \
  orvantis GB/s "read()" mmap x_limit rg x_rg anon_KB goal
for size in "${sizes[@]}"; do
  file="$dir/callers-${size}m.log"
  make_log "$size" "$file"
  label="$((size / 1024))G"
  [ "$size" -ge 1024 ] || label="${size}M"
  for cores in all 2; do
    pin=""
    [ "$cores" = all ] || pin="taskset -c 0,1 "
    search_rows "$file" "$label" W "$cores"
  done
  evict "$file"
  cat "$file" >/dev/null
  for cores in all 2; do
    pin=""
    [ "$cores" = all ] || pin="taskset -c 0,1 "
    search_rows "$file" "$label" R "$cores"
  done
  prepare="evict $(printf %q "$file")"
  for cores in all 2; do
    pin=""
    [ "$cores" = all ] || pin="taskset -c 0,1 "
    search_rows "$file" "$label" C "$cores"
  done
  prepare="" pin=""
  rm -f "$file"
done

echo
echo "Non-stop listing into an 80 x 25 pty (read back; peers once at 1 GB and more)."
for size in "${listed_sizes[@]}"; do
  file="$dir/callers-${size}m.log"
  make_log "$size" "$file"
  evict "$file"
  cat "$file" >/dev/null
  peer_runs=3
  [ "$size" -lt 1024 ] || peer_runs=1
  echo
  echo "all cores:"
  "$bin/logview_list_bench" "$file" "$runs" --peers --peer-runs "$peer_runs" || failed=1
  echo "two cores (taskset -c 0,1):"
  taskset -c 0,1 "$bin/logview_list_bench" "$file" "$runs" --peers --peer-runs "$peer_runs" ||
    failed=1
  rm -f "$file"
done
exit "$failed"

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
#    the peer, rg -m1 -F. Each state on all cores, on two (taskset -c 0,1)
#    and on one (taskset -c 0), the program and the peers alike. Goals: at
#    most 0.6 x the limit on all cores (4 or more), 0.75 x on two, within
#    1.1 x the read() loop cold, and faster than rg in every row. Cold, each
#    command's run is preceded by an eviction that is checked (fincore: not
#    a page of the file left in memory) and by sync, so that no dirty page
#    of anyone's is written back under the figure.
# 2. A non-stop listing into an 80 x 25 pty (default 100 MB and 1 GB),
#    beside a read() loop of the same file on the same kind of pty (the
#    limit) and cat and less +G as peers (logview_list_bench). Goal: at most
#    2 x the read() loop.
#
# Every search figure is a whole process's time, the median of RUNS (default
# 5) after one warm-up round, with the spread [lowest-highest], the commands
# of a table's rows run in turn so that a shared machine's drifting load
# weighs on each alike. The ratios are the medians of each round's own
# ratio (the search against the limit and the peer run just before it),
# which a drift between rounds leaves alone: cold, the disk of a shared
# machine swings by half from one run to the next. BEFORE=path of another
# build's logview_search_bench adds its figure (ours before) to each row; the listing's
# are medians from fork to drained end, its sides run in turn too. anon_KB is the search's private memory (RssAnon) at the
# matching line.
#
# Other engineers' benchmarks pin their commands to processors 0 and 1 as
# well; PIN=idle runs each round of a two-core or one-core row on the
# processors that were idlest over the half second before it, in place of
# 0,1 and 0. LOAD=N keeps N busy loops running through the search table (a
# loaded host). STATES=C (or W,R, ...) runs those states' rows alone.
#
#   [RUNS=N] [BEFORE=bench] [PIN=idle] [LOAD=N] [STATES=W,R,C] \
#     bench/logview/run_search_bench.sh \
#     [SEARCH_MB...] [-- LIST_MB...]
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
states="${STATES:-W,R,C}"
needles=("Jex Qwyzk" "Qzx Absent")  # the first as bench/logview/BenchNeedles.h has it
needle_names=(last absent)

# Each tool and the Debian package it comes in.
for pair in rg:ripgrep dd:coreutils less:less taskset:util-linux fincore:util-linux; do
  tool="${pair%%:*}"
  command -v "$tool" >/dev/null ||
    { echo "missing: $tool (apt-get install ${pair#*:})" >&2; exit 1; }
done

bench/configure-release.sh
cmake --build build/release --target logview_bench_logs logview_search_bench logview_list_bench \
  >/dev/null
bin=build/release/bench/logview

mkdir -p "$dir"
timed="$dir/round-times"
made=("$timed")
spinners=()
trap '[ ${#spinners[@]} -eq 0 ] || kill "${spinners[@]}"; rm -f "${made[@]}"' EXIT

# Runs the commands given (each one shell command line, as eval reads it)
# round-robin, one warm-up round and then $runs timed rounds, so that a
# machine whose load drifts weighs on each alike; prints each command's
# median, lowest and highest in ms, in order, and leaves each round's times
# in $timed ("round command ms" lines) for ratio_of. A command that finds
# nothing exits 1, which is its answer, not a failure.
medians_ms() {
  local -a times=()
  local round i start end
  for ((round = 0; round <= runs; round++)); do
    [ -z "$repin" ] || pin="taskset -c $(idlest_cpus "$repin") "
    for ((i = 1; i <= $#; i++)); do
      [ -z "$prepare" ] || eval "$prepare"
      start=$EPOCHREALTIME
      eval "$pin${!i}" >/dev/null 2>&1 || true
      end=$EPOCHREALTIME
      [ "$round" -eq 0 ] || times+=("$round $i $(awk -v s="$start" -v e="$end" 'BEGIN { print (e - s) * 1000 }')")
    done
  done
  printf '%s\n' "${times[@]}" >"$timed"
  for ((i = 1; i <= $#; i++)); do
    awk -v i="$i" '$2 == i { print $3 }' "$timed" | sort -g |
      awk '{ v[NR] = $1 } END { printf "%.1f %.1f %.1f ", v[int((NR + 1) / 2)], v[1], v[NR] }'
  done
  echo
}
# The median over the rounds of command A's time over the least of the
# times of the commands after it in that round: ratio_of A B [C].
ratio_of() {
  awk -v a="$1" -v b="$2" -v c="${3:-$2}" '
    $2 == a { o[$1] = $3 } $2 == b { l[$1] = $3 } $2 == c && (!($1 in m) || $3 < m[$1]) { m[$1] = $3 }
    END { for (r in o) { x = l[r] < m[r] ? l[r] : m[r]; print o[r] / x } }' "$timed" | sort -g |
    awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }'
}
field() {  # key=value from the bench's line
  tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p"
}
# Out of the page cache, checked: the dirty pages of the machine written
# back first (no one's write-back runs under the figure, and a dirty page
# would stay), then the file dropped until fincore finds none of it left.
evict() {
  local tries
  sync
  for tries in 1 2 3; do
    dd if="$1" iflag=nocache count=0 status=none
    [ "$(fincore -nb -o PAGES "$1")" -ne 0 ] || return 0
  done
  echo "eviction incomplete: $(fincore -nb -o PAGES "$1") pages of $1 still in memory" >&2
  evictions_failed=1
}
evictions_failed=0
make_log() {  # MB path: made afresh and written back, so the flush runs under no figure
  rm -f "$2"
  made+=("$2")
  "$bin/logview_bench_logs" callers "$1" "$2"
  sync "$2"
}

failed=0
# The N processors idlest over the last half second, as taskset lists them.
idlest_cpus() {
  local before after
  before="$(grep '^cpu[0-9]' /proc/stat)"
  sleep 0.5
  after="$(grep '^cpu[0-9]' /proc/stat)"
  paste <(echo "$before") <(echo "$after") |
    awk '{ print ($13 + $14 + $15 + $18 + $19) - ($2 + $3 + $4 + $7 + $8), substr($1, 4) }' |
    sort -n | head -n "$1" | awk '{ print $2 }' | paste -sd,
}
pin_of() {  # the cores a row's commands run on (pin); with PIN=idle, chosen at each round (repin)
  pin="" repin=""
  [ "$1" != all ] || return 0
  if [ "${PIN:-}" = idle ]; then
    repin="$1"
  elif [ "$1" = 2 ]; then
    pin="taskset -c 0,1 "
  else
    pin="taskset -c 0 "
  fi
}
repin=""
prepare=""  # run before each timed command, outside its time
pin=""      # put before each timed command: the cores it may run on
search_rows() {  # file size_label state cores
  local file="$1" bytes i needle quoted most verdict anon row
  local -a m before=()
  bytes="$(stat -c %s "$file")"
  quoted="$(printf %q "$file")"
  [ -z "${BEFORE:-}" ] ||
    before=("$BEFORE $quoted '${needles[0]}' 1" "$BEFORE $quoted '${needles[1]}' 1")
  # Commands 1-6: read(), mmap, ours last and absent, rg last and absent; 7-8 ours before.
  read -r -a m <<<"$(medians_ms \
    "$bin/logview_search_bench --read-only $quoted 1" \
    "$bin/logview_search_bench --mmap-only $quoted 1" \
    "$bin/logview_search_bench $quoted '${needles[0]}' 1" \
    "$bin/logview_search_bench $quoted '${needles[1]}' 1" \
    "rg -m1 -F '${needles[0]}' $quoted" \
    "rg -m1 -F '${needles[1]}' $quoted" "${before[@]}")"
  # The goal of the row: cold, the one sequential stream; else the limit's share.
  most=0.6
  [ "$4" = all ] || most=0.75
  [ "$3" != C ] || most=1.1
  for i in "${!needles[@]}"; do
    needle="${needles[$i]}"
    local ours=$((3 + i)) rg=$((5 + i)) x_limit x_rg old=-
    if [ "$3" = C ]; then x_limit="$(ratio_of "$ours" 1)"; else x_limit="$(ratio_of "$ours" 1 2)"; fi
    x_rg="$(ratio_of "$ours" "$rg")"
    [ -z "${BEFORE:-}" ] || old="${m[$(((6 + i) * 3))]}"
    [ -z "$repin" ] || pin="taskset -c $(idlest_cpus "$repin") "
    anon="$(field "$($pin "$bin/logview_search_bench" "$file" "$needle" 1)" rss_anon_kb)"
    # One core, in memory: the goal is rg alone.
    [ "$4" != 1 ] || [ "$3" = C ] || most=inf
    verdict="$(awk -v x="$x_limit" -v r="$x_rg" -v m="$most" \
      'BEGIN { print ((m == "inf" || x <= m + 0) && r < 1) ? "met" : "NOT met" }')"
    [ "$verdict" = met ] || failed=1
    row="$(printf '%-4s %-2s %-3s %-6s %8s %8.1f %-15s %5.2f %8.1f %8.1f %7s %8.1f %6s %7s  %5s  %s' \
      "$2" "$3" "$4" "${needle_names[$i]}" "$old" "${m[$((ours * 3 - 3))]}" \
      "[${m[$((ours * 3 - 2))]}-${m[$((ours * 3 - 1))]}]" \
      "$(awk -v b="$bytes" -v o="${m[$((ours * 3 - 3))]}" 'BEGIN { print b / o / 1e6 }')" \
      "${m[0]}" "${m[3]}" "$x_limit" "${m[$((rg * 3 - 3))]}" "$x_rg" "$anon" \
      "$(cut -d' ' -f1 /proc/loadavg)" "$verdict")"
    echo "$row"
  done
}

for ((i = 0; i < ${LOAD:-0}; i++)); do
  (while :; do :; done) &
  spinners+=($!)
done
echo "Search phase, medians of $runs runs and their spread (ms; GB/s of orvantis; x_limit ="
echo "orvantis / the faster of read() and mmap+memchr, cold: / read(); x_rg = orvantis / rg -m1 -F;"
echo "each the median of the rounds' own ratios). Goals: x_limit <= 0.60 on all cores, <= 0.75 on"
echo "two (taskset -c 0,1), <= 1.10 cold; x_rg < 1.00 on every row, one core (taskset -c 0) too."
echo "Load at the start: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; load = at the row's end;"
echo "busy loops beside: ${LOAD:-0}; two and one core: ${PIN:-0,1 and 0}."
printf '%-4s %-2s %-3s %-6s %8s %8s %-15s %5s %8s %8s %7s %8s %6s %7s  %5s  %s\n' size st \
  cor needle before orvantis spread GB/s "read()" mmap x_limit rg x_rg anon_KB load goal
for size in "${sizes[@]}"; do
  file="$dir/callers-${size}m.log"
  make_log "$size" "$file"
  label="$((size / 1024))G"
  [ "$size" -ge 1024 ] || label="${size}M"
  for state in W R C; do
    case "$state" in
      R) evict "$file" && cat "$file" >/dev/null ;;
      C) prepare="evict $(printf %q "$file")" ;;
    esac
    [[ ",$states," == *",$state,"* ]] || continue
    for cores in all 2 1; do
      pin_of "$cores"
      search_rows "$file" "$label" "$state" "$cores"
    done
  done
  prepare="" pin="" repin=""
  rm -f "$file"
done
if [ ${#spinners[@]} -gt 0 ]; then
  kill "${spinners[@]}"
  wait "${spinners[@]}" 2>/dev/null || true
  spinners=()
fi
[ "$evictions_failed" -eq 0 ] || { echo "a cold row ran with pages of its file in memory" >&2; failed=1; }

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

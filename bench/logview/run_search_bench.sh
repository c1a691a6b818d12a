#!/usr/bin/env bash
# Times the log search against its peers and against the read-only limit, on
# generated callers and mailer logs of 10 MB and 1 GB, warm cache, in one run,
# and then a non-stop listing of 100 MB into a pseudo-terminal against cat:
#
#   - the program's search phase, from the "P" option to the matching line
#     (logview_search_bench, release build, host file layer);
#   - the read-only limit: a plain read() loop over the file into 64 KiB;
#   - grep -m1 -F, rg -m1 -F and rg --no-mmap -m1 -F;
#   - the listing: from the beginning, N at the first MORE prompt, through the
#     host console into a pty, against cat of the file into a pty
#     (logview_list_bench).
#
# Whole-process times come from hyperfine, and the search phase and the read
# loop are also timed inside the process: median and best of the runs. The
# ratio to the limit compares best with best, inside with inside and process
# with process. Peak memory is the maximum resident size (/usr/bin/time).
#
#   bench/logview/run_search_bench.sh [SIZES...]     (default: 10 1024, in MB)
#
# The logs go to $ORVANTIS_BENCH_DIR (default /tmp/orvantis-bench), never into
# the repository; they are made once and kept.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 1024)
dir="${ORVANTIS_BENCH_DIR:-/tmp/orvantis-bench}"
runs="${RUNS:-7}"
needles=("Jex Qwyzk" "Node 9")  # as bench/logview/BenchNeedles.h has them

for tool in hyperfine rg grep /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

[ -f build/release/build.ninja ] || cmake --preset release >/dev/null
cmake --build build/release --target logview_bench_logs logview_search_bench logview_list_bench \
  >/dev/null
bin=build/release/bench/logview

mkdir -p "$dir"
for size in "${sizes[@]}"; do
  for kind in callers mailer; do
    file="$dir/$kind-${size}m.log"
    [ -f "$file" ] || "$bin/logview_bench_logs" "$kind" "$size" "$file"
  done
done

# Median and best of a hyperfine run, in ms.
timed() {
  local csv
  csv="$(mktemp)"
  hyperfine -N -w 2 -r "$runs" --export-csv "$csv" "$1" >/dev/null 2>&1
  awk -F, 'NR == 2 { printf "%.1f %.1f", $4 * 1000, $7 * 1000 }' "$csv"
  rm -f "$csv"
}
peak_kb() {
  /usr/bin/time -f '%M' sh -c "$1" 2>&1 >/dev/null | tail -1
}
field() {  # key=value from the bench's line
  tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p"
}
row() {  # file needle what median best bytes limit peak
  awk -v file="$1" -v needle="$2" -v what="$3" -v median="$4" -v best="$5" -v bytes="$6" \
      -v limit="$7" -v peak="$8" 'BEGIN {
    printf "%-18s %-10s %-24s %10.1f %10.1f %8.2f %8.2f %9s\n", file, needle, what, median, best,
      bytes / best / 1e6, best / limit, peak }'
}

printf '%-18s %-10s %-24s %10s %10s %8s %8s %9s\n' file needle what median_ms best_ms GB/s x_limit peak_KB
for size in "${sizes[@]}"; do
  for kind in callers mailer; do
    file="$dir/$kind-${size}m.log"
    name="$(basename "$file")"
    bytes="$(stat -c %s "$file")"
    cat "$file" >/dev/null  # warm the cache

    # The limits: the read loop timed inside the process and as a process.
    inside="$("$bin/logview_search_bench" --read-only "$file" "$runs")"
    inside_ms="$(field "$inside" best_ms)"
    row "$name" - "read() loop, inside" "$(field "$inside" median_ms)" "$inside_ms" "$bytes" \
      "$inside_ms" "$(field "$inside" peak_rss_kb)"
    loop="$bin/logview_search_bench --read-only $file 1"
    read -r median process_ms <<<"$(timed "$loop")"
    row "$name" - "read() loop, process" "$median" "$process_ms" "$bytes" "$process_ms" \
      "$(peak_kb "$loop")"

    for needle in "${needles[@]}"; do
      search="$("$bin/logview_search_bench" "$file" "$needle" "$runs")"
      row "$name" "$needle" "orvantis search, inside" "$(field "$search" median_ms)" \
        "$(field "$search" best_ms)" "$bytes" "$inside_ms" "$(field "$search" peak_rss_kb)"
      labels=("orvantis, process" "grep -m1 -F" "rg -m1 -F" "rg --no-mmap -m1 -F")
      commands=("$bin/logview_search_bench $file '$needle' 1"
                "grep -m1 -F '$needle' $file"
                "rg -m1 -F '$needle' $file"
                "rg --no-mmap -m1 -F '$needle' $file")
      for i in "${!commands[@]}"; do
        read -r median best <<<"$(timed "${commands[$i]}")"
        row "$name" "$needle" "${labels[$i]}" "$median" "$best" "$bytes" "$process_ms" \
          "$(peak_kb "${commands[$i]}")"
      done
    done
  done
done

listed="$dir/callers-100m.log"
[ -f "$listed" ] || "$bin/logview_bench_logs" callers 100 "$listed"
cat "$listed" >/dev/null
echo
"$bin/logview_list_bench" "$listed" "$runs" || true

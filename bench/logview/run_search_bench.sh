#!/usr/bin/env bash
# Times the log search against its peers and against the read() limit, on
# generated callers logs (default 1 GB and 4 GB), with the needle on the last
# line and absent, in both page-cache states, in one run:
#
#   - written: the file as its writer left it in the page cache (small
#     pages), right after it is made and written back;
#   - read back: evicted (posix_fadvise DONTNEED, through dd iflag=nocache)
#     and read back with cat, as a log read before is held (large folios).
#
# Side by side, each in the same state:
#   - the program's search phase, from the "P" option to the matching line or
#     "Not Found!" (logview_search_bench, release build, host file layer),
#     timed inside the process and as a process;
#   - the read() limit: a plain read() loop over the file into 128 KiB,
#     inside and as a process;
#   - cat file > /dev/null, grep -m1 -F, rg -m1 -F and rg --no-mmap -m1 -F.
# Then a non-stop listing of 100 MB into a pseudo-terminal against cat
# (logview_list_bench), and the listing's own read limit.
#
# Whole-process times come from hyperfine (-N, median and best); the ratio
# x_limit compares best with best, inside with inside and process with
# process. Peak memory is the maximum resident size (/usr/bin/time); RssAnon
# (private memory) and RssFile (mapped file pages) are the program's at the
# end of the search.
#
#   bench/logview/run_search_bench.sh [SIZES...]     (in MB; default: 1024 4096)
#
# The logs go to $ORVANTIS_BENCH_DIR (default /tmp/orvantis-bench), never into
# the repository, and are deleted at the end; each is made afresh for the
# written state. Evicting needs no root (fadvise on the file alone).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../.."

sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1024 4096)
dir="${ORVANTIS_BENCH_DIR:-/tmp/orvantis-bench}"
runs="${RUNS:-5}"
needles=("Jex Qwyzk" "Qzx Absent")  # the first as bench/logview/BenchNeedles.h has it

for tool in hyperfine rg grep dd /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

[ -f build/release/build.ninja ] || cmake --preset release -DORVANTIS_BENCH=ON >/dev/null
cmake --build build/release --target logview_bench_logs logview_search_bench logview_list_bench \
  >/dev/null
bin=build/release/bench/logview

mkdir -p "$dir"
made=()
trap 'rm -f "${made[@]}"' EXIT

# Median and best of a hyperfine run, in ms (a command that finds nothing
# exits 1, which is its answer, not a failure).
timed() {
  local csv
  csv="$(mktemp)"
  hyperfine -N -i -w 1 -r "$runs" --export-csv "$csv" "$1" >/dev/null 2>&1
  awk -F, 'NR == 2 { printf "%.1f %.1f", $4 * 1000, $7 * 1000 }' "$csv"
  rm -f "$csv"
}
peak_kb() {
  /usr/bin/time -f '%M' sh -c "$1" 2>&1 >/dev/null | tail -1
}
field() {  # key=value from the bench's line
  tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p"
}
row() {  # state needle what median best bytes limit peak [rss_anon]
  awk -v state="$1" -v needle="$2" -v what="$3" -v median="$4" -v best="$5" -v bytes="$6" \
      -v limit="$7" -v peak="$8" -v anon="${9:--}" 'BEGIN {
    printf "%-10s %-11s %-26s %9.1f %9.1f %6.2f %7.2f %9s %8s\n", state, needle, what, median,
      best, bytes / best / 1e6, best / limit, peak, anon }'
}
evict() {
  dd if="$1" iflag=nocache count=0 status=none
}

measure() {  # file state
  local file="$1" state="$2" bytes inside inside_ms loop process_ms median best search
  bytes="$(stat -c %s "$file")"
  inside="$("$bin/logview_search_bench" --read-only "$file" "$runs")"
  inside_ms="$(field "$inside" best_ms)"
  row "$state" - "read() 128K loop, inside" "$(field "$inside" median_ms)" "$inside_ms" \
    "$bytes" "$inside_ms" "$(field "$inside" peak_rss_kb)"
  loop="$bin/logview_search_bench --read-only $file 1"
  read -r median process_ms <<<"$(timed "$loop")"
  row "$state" - "read() 128K loop, process" "$median" "$process_ms" "$bytes" "$process_ms" \
    "$(peak_kb "$loop")"
  read -r median best <<<"$(timed "cat $file")"
  row "$state" - "cat > /dev/null" "$median" "$best" "$bytes" "$process_ms" "$(peak_kb "cat $file")"
  for needle in "${needles[@]}"; do
    search="$("$bin/logview_search_bench" "$file" "$needle" "$runs")"
    row "$state" "$needle" "orvantis, inside" "$(field "$search" median_ms)" \
      "$(field "$search" best_ms)" "$bytes" "$inside_ms" "$(field "$search" peak_rss_kb)" \
      "$(field "$search" rss_anon_kb)"
    labels=("orvantis, process" "grep -m1 -F" "rg -m1 -F" "rg --no-mmap -m1 -F")
    commands=("$bin/logview_search_bench $file '$needle' 1"
              "grep -m1 -F '$needle' $file"
              "rg -m1 -F '$needle' $file"
              "rg --no-mmap -m1 -F '$needle' $file")
    for i in "${!commands[@]}"; do
      read -r median best <<<"$(timed "${commands[$i]}")"
      row "$state" "$needle" "${labels[$i]}" "$median" "$best" "$bytes" "$process_ms" \
        "$(peak_kb "${commands[$i]}")"
    done
  done
}

for size in "${sizes[@]}"; do
  file="$dir/callers-${size}m.log"
  rm -f "$file"
  made+=("$file")
  "$bin/logview_bench_logs" callers "$size" "$file"
  # Written back, still in the cache as written: the flush would otherwise
  # run under the first figures.
  sync "$file"
  echo
  echo "$(basename "$file"): $(stat -c %s "$file") bytes"
  printf '%-10s %-11s %-26s %9s %9s %6s %7s %9s %8s\n' state needle what median_ms best_ms GB/s \
    x_limit peak_KB anon_KB
  measure "$file" written
  evict "$file"
  cat "$file" >/dev/null
  measure "$file" read-back
  rm -f "$file"
done

listed="$dir/callers-100m.log"
rm -f "$listed"
made+=("$listed")
"$bin/logview_bench_logs" callers 100 "$listed"
cat "$listed" >/dev/null
echo
"$bin/logview_list_bench" "$listed" "$runs" || true
limit="$("$bin/logview_search_bench" --read-only "$listed" "$runs")"
echo "read() limit of the listed file: best $(field "$limit" best_ms) ms"

#!/usr/bin/env bash
# --show of 1 MB screen files to a pipe, beside iconv (the transcoding
# limit), aha (the ANSI-to-HTML converter, for --html) and cat of the same
# files to the same kind of pipe: the median, fastest and slowest wall time
# of each over a number of alternating runs, on all cores and on two
# (taskset -c 0,1), each table with its goals and the load average. Exit 3
# when a goal is not met. The files are made here: ANSI art (colour
# changes, cursor moves, blocks and shades of code page 437, rows of 80
# cells with CR LF, as drawing programs save them), and lines of text with
# a colour each (a bulletin). less -R into a pipe only copies its input, as
# cat does, so it is no peer here.
#
#   bench/show/run.sh [RUNS]
#
# ORVANTIS_BENCH_BEFORE=PROGRAM times another build of the program (the one
# before a change) in the same rounds, its rows below the others.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
runs=${1:-51}
# Each tool and the Debian package it comes in (aha is timed where it is
# installed).
for pair in iconv:libc-bin taskset:util-linux; do
  tool="${pair%%:*}"
  command -v "$tool" >/dev/null ||
    { echo "missing: $tool (apt-get install ${pair#*:})" >&2; exit 1; }
done
bench/configure-release.sh
cmake --build build/release --target orvantis pipe_time >/dev/null
orvantis=build/release/app/orvantis

# Under $ORVANTIS_BENCH_DIR where one is given, as the other benches.
bench_dir="${ORVANTIS_BENCH_DIR:-${TMPDIR:-/tmp}}"
mkdir -p "$bench_dir"
work=$(mktemp -d "$bench_dir/orvantis-show-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
file="$work/big.ans"
# Rows of 80 cells: runs of glyphs in one colour, blocks and shades (bytes
# 176-178, 219-223), now and then a cursor move back up the screen.
LC_ALL=C awk 'BEGIN {
  srand(1994);
  printf "\033[0m\033[2J" > "/dev/stdout";
  size = 0; row = 0;
  while (size < 1048576) {
    line = "";
    column = 0;
    while (column < 80) {
      run = 1 + int(rand() * 12);
      if (column + run > 80) run = 80 - column;
      line = line sprintf("\033[%d;%d;%dm", int(rand() * 2), 30 + int(rand() * 8), 40 + int(rand() * 8));
      for (i = 0; i < run; i++) {
        r = rand();
        if (r < 0.5) line = line sprintf("%c", 65 + int(rand() * 26));
        else line = line sprintf("%c", 176 + int(rand() * 3) + (r < 0.8 ? 0 : 43));
      }
      column += run;
    }
    row++;
    if (row % 40 == 0) line = line "\033[5A\033[10Cmoved";
    line = line "\033[0m\r\n";
    printf "%s", line;
    size += length(line);
  }
}' >"$file"
# A bulletin or a log kept as a screen: lines of words, a colour a line.
text="$work/text.ans"
LC_ALL=C awk 'BEGIN {
  srand(1992);
  size = 0;
  while (size < 1048576) {
    line = sprintf("\033[%d;3%dm", int(rand() * 2), 1 + int(rand() * 7));
    length_ = 20 + int(rand() * 59);
    for (i = 0; i < length_; i++) line = line substr("abcdefghij klmnop", 1 + int(rand() * 17), 1);
    line = line "\r\n";
    printf "%s", line;
    size += length(line);
  }
}' >"$text"
: >"$work/empty.ans"

# One run of each command in turn, a round at a time (pipe_time alternates
# them), so that the machine's load falls on all alike. Lines, in order:
# --show, --show --ansi, --show --html, iconv, aha (where it is installed),
# cat, then the build before in the three forms (where one is given); each
# "median fastest slowest".
have_aha=false
command -v aha >/dev/null && have_aha=true
before=${ORVANTIS_BENCH_BEFORE:-}
measure() {
  local file=$1
  set -- "$orvantis" --show "$file" --next "$orvantis" --show --ansi "$file" \
    --next "$orvantis" --show --html "$file" --next iconv -f CP437 -t UTF-8 "$file"
  if $have_aha; then set -- "$@" --next aha -f "$file"; fi
  set -- "$@" --next cat "$file"
  if [ -n "$before" ]; then
    set -- "$@" --next "$before" --show "$file" --next "$before" --show --ansi "$file" \
      --next "$before" --show --html "$file"
  fi
  # shellcheck disable=SC2086 # the pinning splits at blanks
  $pin build/release/bench/show/pipe_time "$runs" "$@"
}
cell() { # "median fastest slowest" -> "median [fastest-slowest]"
  # shellcheck disable=SC2086 # the three figures split at blanks
  set -- $1
  printf '%s [%s-%s]' "$1" "$2" "$3"
}

status=0
printf 'load average before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
for cores in all 2; do
  pin=""
  [ "$cores" = all ] || pin="taskset -c 0,1"
  # Each run's lines taken whole first: a failed run then ends the script
  # with its status, where a process substitution would hide it.
  lines=$(measure "$file")
  mapfile -t a <<<"$lines"
  lines=$(measure "$text")
  mapfile -t t <<<"$lines"
  set -- "$orvantis" --show "$work/empty.ans" --next iconv -f CP437 -t UTF-8 "$work/empty.ans"
  [ -z "$before" ] || set -- "$@" --next "$before" --show "$work/empty.ans"
  # shellcheck disable=SC2086 # the pinning splits at blanks
  lines=$($pin build/release/bench/show/pipe_time "$runs" "$@")
  mapfile -t e <<<"$lines"
  printf '\n1 MB screen files to a pipe, %s cores: ms, median [fastest-slowest] of %s alternating runs\n' \
    "$cores" "$runs"
  printf '%-30s %26s %26s\n' "" "ANSI art" "lines of text"
  names=("orvantis --show" "orvantis --show --ansi" "orvantis --show --html" "iconv -f CP437 -t UTF-8")
  $have_aha && names+=("aha (peer)")
  names+=("cat")
  [ -z "$before" ] || names+=("before: --show" "before: --show --ansi" "before: --show --html")
  for i in "${!names[@]}"; do
    printf '%-30s %26s %26s\n' "${names[$i]}" "$(cell "${a[$i]}")" "$(cell "${t[$i]}")"
  done
  printf '%-30s %26s\n' "orvantis --show, empty file" "$(cell "${e[0]}")"
  printf '%-30s %26s\n' "iconv, empty file" "$(cell "${e[1]}")"
  [ -z "$before" ] || printf '%-30s %26s\n' "before: --show, empty file" "$(cell "${e[2]}")"
  # Goals on the medians, each file: --show at most 1.0 x iconv; --html at
  # least twice as fast as aha.
  verdict="$(awk -v a="${a[0]%% *}" -v b="${t[0]%% *}" -v c="${a[3]%% *}" -v d="${t[3]%% *}" 'BEGIN {
    printf "%.2f x, %.2f x iconv: %s", a / c, b / d, (a <= c && b <= d) ? "met" : "NOT met" }')"
  echo "goal: --show at most 1.0 x iconv: $verdict"
  [[ "$verdict" == *": met" ]] || status=3
  if $have_aha; then
    verdict="$(awk -v a="${a[2]%% *}" -v b="${t[2]%% *}" -v c="${a[4]%% *}" -v d="${t[4]%% *}" 'BEGIN {
      printf "%.2f x, %.2f x faster than aha: %s", c / a, d / b, (2 * a <= c && 2 * b <= d) ? "met" : "NOT met" }')"
    echo "goal: --show --html at least 2 x faster than aha: $verdict"
    [[ "$verdict" == *": met" ]] || status=3
  fi
done
printf '\nload average after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
exit "$status"

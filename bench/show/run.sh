#!/usr/bin/env bash
# --show of 1 MB screen files to a pipe, beside iconv (the transcoding
# limit), aha (the ANSI-to-HTML converter, for --html) and cat of the same
# files to the same kind of pipe: the median and fastest wall time of each
# over a number of runs, on all cores and on two (taskset -c 0,1), each
# table with its goals. Exit 3 when a goal is not met. The files are made
# here: ANSI art (colour changes, cursor moves, blocks and shades of code
# page 437, rows of 80 cells with CR LF, as drawing programs save them), and
# lines of text with a colour each (a bulletin). less -R into a pipe only copies its input, as
# cat does, so it is no peer here.
#
#   bench/show/run.sh [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
runs=${1:-51}
bench/configure-release.sh
cmake --build build/release --target orvantis pipe_time >/dev/null
orvantis=build/release/app/orvantis

work=$(mktemp -d)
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

time_of() {
  $pin build/release/bench/show/pipe_time "$runs" "$@"
}

status=0
for cores in all 2; do
  pin=""
  [ "$cores" = all ] || pin="taskset -c 0,1"
  printf '\n1 MB screen files to a pipe, %s cores: ms, median and fastest of %s runs\n' "$cores" "$runs"
  printf '%-30s %17s %17s\n' "" "ANSI art" "lines of text" "" "median fastest" "median fastest"
  declare -A art=()
  for row in "orvantis --show:--show" "orvantis --show --ansi:--show --ansi" \
    "orvantis --show --html:--show --html"; do
    # shellcheck disable=SC2086 # the options split at blanks
    set -- $(time_of "$orvantis" ${row#*:} "$file") $(time_of "$orvantis" ${row#*:} "$text")
    art[${row%%:*}]="$1 $3"
    printf '%-30s %8s %8s %8s %8s\n' "${row%%:*}" "$@"
  done
  # The transcoding limit: the text form does what iconv does, and the ANSI
  # codes on top. The converter a user would pick for HTML: aha.
  set -- $(time_of iconv -f CP437 -t UTF-8 "$file") $(time_of iconv -f CP437 -t UTF-8 "$text")
  iconv_ms="$1 $3"
  printf '%-30s %8s %8s %8s %8s\n' "iconv -f CP437 -t UTF-8" "$@"
  aha_ms=""
  if command -v aha >/dev/null; then
    set -- $(time_of aha -f "$file") $(time_of aha -f "$text")
    aha_ms="$1 $3"
    printf '%-30s %8s %8s %8s %8s\n' "aha (peer)" "$@"
  fi
  printf '%-30s %8s %8s %8s %8s\n' "cat" $(time_of cat "$file") $(time_of cat "$text")
  printf '%-30s %8s %8s\n' "orvantis --show, empty file" $(time_of "$orvantis" --show "$work/empty.ans")
  # Goals on the medians, each file: --show at most 1.0 x iconv; --html at
  # least twice as fast as aha.
  read -r show_art show_text <<<"${art[orvantis --show]}"
  read -r html_art html_text <<<"${art[orvantis --show --html]}"
  read -r iconv_art iconv_text <<<"$iconv_ms"
  verdict="$(awk -v a="$show_art" -v b="$show_text" -v c="$iconv_art" -v d="$iconv_text" 'BEGIN {
    printf "%.2f x, %.2f x iconv: %s", a / c, b / d, (a <= c && b <= d) ? "met" : "NOT met" }')"
  echo "goal: --show at most 1.0 x iconv: $verdict"
  [[ "$verdict" == *": met" ]] || status=3
  if [ -n "$aha_ms" ]; then
    read -r aha_art aha_text <<<"$aha_ms"
    verdict="$(awk -v a="$html_art" -v b="$html_text" -v c="$aha_art" -v d="$aha_text" 'BEGIN {
      printf "%.2f x, %.2f x faster than aha: %s", c / a, d / b, (2 * a <= c && 2 * b <= d) ? "met" : "NOT met" }')"
    echo "goal: --show --html at least 2 x faster than aha: $verdict"
    [[ "$verdict" == *": met" ]] || status=3
  fi
done
exit "$status"

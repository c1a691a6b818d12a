#!/bin/sh
# --show of 1 MB screen files to a pipe, beside less -R and cat of the same
# files to the same kind of pipe: the median and fastest wall time of each
# over a number of runs, in one table. The files are made here: ANSI art
# (colour changes, cursor moves, blocks and shades of code page 437, rows of
# 80 cells with CR LF, as drawing programs save them), and lines of text with
# a colour each (a bulletin). less reads code page 437 as Latin-1: in a
# UTF-8 locale it would stop at once at its "may be a binary file" question.
#
#   bench/show/run.sh [RUNS]
set -eu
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
  build/release/bench/show/pipe_time "$runs" "$@"
}

printf '1 MB screen files to a pipe: ms, median and fastest of %s runs\n' "$runs"
printf '%-30s %17s %17s\n' "" "ANSI art" "lines of text" "" "median fastest" "median fastest"
for row in "orvantis --show:--show" "orvantis --show --ansi:--show --ansi" \
  "orvantis --show --html:--show --html"; do
  # shellcheck disable=SC2086 # the options split at blanks
  printf '%-30s %8s %8s %8s %8s\n' "${row%%:*}" $(time_of "$orvantis" ${row#*:} "$file") \
    $(time_of "$orvantis" ${row#*:} "$text")
done
export LESSCHARSET=latin1
printf '%-30s %8s %8s %8s %8s\n' "less -R" $(time_of less -R "$file") $(time_of less -R "$text")
printf '%-30s %8s %8s %8s %8s\n' "cat" $(time_of cat "$file") $(time_of cat "$text")
printf '%-30s %8s %8s\n' "orvantis --show, empty file" $(time_of "$orvantis" --show "$work/empty.ans")

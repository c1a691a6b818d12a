#!/bin/sh
# --show of a 1 MB screen file to a pipe, beside less -R and cat of the same
# file to the same kind of pipe: the median wall time of each over a number of
# runs, in one table. The file is made here: colour changes, cursor moves,
# blocks and shades of code page 437, lines of 80 cells with CR LF, as
# drawing programs save them.
#
#   bench/show/run.sh [RUNS]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
runs=${1:-51}
cmake --preset release -DORVANTIS_BENCH=ON >/dev/null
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
bytes=$(wc -c <"$file")
: >"$work/empty.ans"

time_of() {
  build/release/bench/show/pipe_time "$runs" "$@"
}

ours=$(time_of "$orvantis" --show "$file")
ansi=$(time_of "$orvantis" --show --ansi "$file")
html=$(time_of "$orvantis" --show --html "$file")
less=$(time_of less -R "$file")
cat=$(time_of cat "$file")
empty=$(time_of "$orvantis" --show "$work/empty.ans")
printf 'a %s-byte screen file to a pipe: ms, median and fastest of %s runs\n' "$bytes" "$runs"
for row in "orvantis --show:$ours" "orvantis --show --ansi:$ansi" "orvantis --show --html:$html" \
  "less -R:$less" "cat:$cat" "orvantis --show, empty file:$empty"; do
  printf '%-30s %8s %8s\n' "${row%%:*}" ${row#*:}
done

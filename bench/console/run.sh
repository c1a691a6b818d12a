#!/bin/sh
# Builds the console benchmark in the release tree and runs it: 100,000 lines
# of 79 characters through the host console into a pty, against cat of the
# same bytes into the same kind of pty. Exit 3 when the console is slower
# than 1.2 x cat.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
bench/configure-release.sh
cmake --build build/release --target console_bench >/dev/null
exec build/release/bench/console/console_bench

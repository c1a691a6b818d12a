#!/bin/sh
# Builds the program in the release tree and times --follow with it: each
# line from its write to the screen of an 80 x 25 pty and to a pipe, against
# tail -F, then the CPU time and wake-ups over an idle spell. The benchmark
# itself comes from the dev tree (it reads the screen with the tests'
# harness). Exit 3 when a goal is not met.
#
#   bench/follow/run.sh [LINES] [IDLE-SECONDS]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
bench/configure-release.sh
cmake --build build/release --target orvantis >/dev/null
[ -f build/dev/build.ninja ] || cmake --preset dev >/dev/null
cmake --build build/dev --target follow_bench >/dev/null
ORVANTIS_BINARY="$root/build/release/app/orvantis" exec build/dev/bench/follow/follow_bench "$@"

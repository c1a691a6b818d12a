#!/bin/sh
# Builds the program in the release tree and times --follow's polling path
# with it: the CPU time over an idle spell with many logs, and a rotated
# log's latency, the logs named as the board names them (DOS names from
# their folder) and by their host paths. Other programs given (an older
# build, say) run in turn with it, round after round.
#
#   bench/follow/poll.sh [ROUNDS [LOGS [IDLE-SECONDS [ROTATIONS]]]] [-- PROGRAM...]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
rounds=5 logs=300 idle=5 rotations=10
[ $# -gt 0 ] && [ "$1" != -- ] && { rounds=$1; shift; }
[ $# -gt 0 ] && [ "$1" != -- ] && { logs=$1; shift; }
[ $# -gt 0 ] && [ "$1" != -- ] && { idle=$1; shift; }
[ $# -gt 0 ] && [ "$1" != -- ] && { rotations=$1; shift; }
[ $# -gt 0 ] && [ "$1" = -- ] && shift
bench/configure-release.sh
cmake --build build/release --target orvantis follow_poll_bench >/dev/null
for names in dos host; do
  build/release/bench/follow/follow_poll_bench "$rounds" "$logs" "$idle" "$rotations" "$names" \
    "$root/build/release/app/orvantis" "$@"
  echo
done

#!/bin/sh
# Builds the program and the start-up benchmark in the release tree and
# times --follow's start-up to the first frame against tail -F's, on all
# cores and then on two (taskset -c 0,1, every program alike). With
# ORVANTIS_OLD_BINARY set, that build is timed beside ours (before and
# after a change). Exit 3 when a goal is not met, 1 when a run failed.
#
#   bench/follow/startup.sh [RUNS]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
# Each tool and the Debian package it comes in.
for pair in tail:coreutils taskset:util-linux; do
  command -v "${pair%%:*}" >/dev/null ||
    { echo "missing: ${pair%%:*} (apt-get install ${pair#*:})" >&2; exit 1; }
done
bench/configure-release.sh
cmake --build build/release --target orvantis startup_bench >/dev/null
export ORVANTIS_BINARY="$root/build/release/app/orvantis"
status=0
# A run that failed outweighs a goal not met (3), whichever came first.
failed() { [ "$status" -ne 0 ] && [ "$status" -ne 3 ] || status=$1; }
echo "all cores"
build/release/bench/follow/startup_bench "$@" || failed $?
echo
echo "two cores (taskset -c 0,1)"
taskset -c 0,1 build/release/bench/follow/startup_bench "$@" || failed $?
exit "$status"

#!/bin/sh
# orvantis --users of a million records into a pipe, beside iconv -f CP437
# of the same file: time and private memory (see ExportBench.cpp).
#
#   bench/users/run_export_bench.sh [RECORDS] [RUNS]
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
cd "$root"
cmake --preset release -DORVANTIS_BENCH=ON >/dev/null
cmake --build build/release -j "${JOBS:-8}" --target orvantis users_export_bench >/dev/null
build/release/bench/users/users_export_bench build/release/app/orvantis "${1:-1000000}" "${2:-5}"

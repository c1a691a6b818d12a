#!/bin/sh
# The release tree as every bench script builds in it: optimised, with the
# benchmarks. One configuration for all, so that no script's configure
# takes away another's targets.
set -eu
cd "$(dirname "$0")/.."
cmake --preset release -DORVANTIS_BENCH=ON >/dev/null

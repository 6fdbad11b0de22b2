#!/usr/bin/env bash
# Installs the peer reverb the benchmark compares against, builds Release and
# runs the CPU benchmark (5 repetitions, medians and ratios to each peer).
# Usage: scripts/bench.sh [extra Google Benchmark arguments]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/lib/packages.sh"
ensure_packages dragonfly-reverb-lv2

"$here/scripts/setup.sh" "$here/build" Release
"$here/build/bench/nimb_bench" "$@"

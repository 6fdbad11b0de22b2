#!/usr/bin/env bash
# Installs the peer reverb the benchmark compares against, builds Release and
# runs the CPU benchmark (5 repetitions, medians and ratios to each peer).
# Usage: scripts/bench.sh [extra Google Benchmark arguments, such as --benchmark_filter=Hall]
#   anything after -- goes to the benchmark as it is
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; }

# Google Benchmark's own flags pass through; any other option is a typo caught
# here, before the packages and the Release build it would otherwise wait for.
arguments=()
while (($#)); do
    case "$1" in
        -h|--help) usage; exit 0 ;;
        --) shift; arguments+=("$@"); break ;;
        --benchmark_*|--v|--v=*) ;;
        -*) echo "bench.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    esac
    arguments+=("$1")
    shift
done

source "$here/scripts/lib/packages.sh"
ensure_packages dragonfly-reverb-lv2

"$here/scripts/setup.sh" "$here/build" Release
"$here/build/bench/nimb_bench" "${arguments[@]}"

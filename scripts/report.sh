#!/usr/bin/env bash
# Installs the peer reverb the report's tail comparison hosts, builds Release
# and writes the acoustic report. Without the peer the report still runs and
# says the peer is not installed.
# Usage: scripts/report.sh [nimb-report arguments, e.g. out/report --tail-quality]
#   nimb-report takes [output-directory] [--threads N] [--node-grid [--only TEXT] | --tail-quality];
#   anything after -- goes to it as it is
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; }
refuse() { echo "report.sh: $1 (see --help)" >&2; exit 2; }

# nimb-report's options are checked here too, so that a typo is refused before
# the packages and the Release build it would otherwise wait for.
arguments=()
while (($#)); do
    case "$1" in
        -h|--help) usage; exit 0 ;;
        --) shift; arguments+=("$@"); break ;;
        --node-grid|--tail-quality) arguments+=("$1") ;;
        --only|--threads) (($# > 1)) || refuse "$1 needs a value"; arguments+=("$1" "$2"); shift ;;
        -*) refuse "unknown option $1" ;;
        *) arguments+=("$1") ;;
    esac
    shift
done

source "$here/scripts/lib/packages.sh"
ensure_packages dragonfly-reverb-lv2

"$here/scripts/setup.sh" "$here/build" Release
"$here/build/tools/nimb-report" "${arguments[@]}"

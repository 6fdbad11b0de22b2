#!/usr/bin/env bash
# Installs the peer reverb the report's tail comparison hosts, builds Release
# and writes the acoustic report. Without the peer the report still runs and
# says the peer is not installed.
# Usage: scripts/report.sh [nimb-report arguments, e.g. out/report --tail-quality]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$here/scripts/lib/packages.sh"
ensure_packages dragonfly-reverb-lv2

"$here/scripts/setup.sh" "$here/build" Release
"$here/build/tools/nimb-report" "$@"

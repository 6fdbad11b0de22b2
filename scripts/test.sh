#!/usr/bin/env bash
# Sets everything up, builds Release and runs the whole test suite with CTest.
# Usage: scripts/test.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; }
if (($#)); then
    case "$1" in
        -h|--help) usage; exit 0 ;;
        -*) echo "test.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
        *) echo "test.sh: takes no arguments, not $1 (see --help)" >&2; exit 2 ;;
    esac
fi
build_dir="$here/build"

"$here/scripts/setup.sh" "$build_dir" Release
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc 2>/dev/null || echo 2)"

#!/usr/bin/env bash
# Sets everything up, builds Release and runs the whole test suite with CTest.
# Usage: scripts/test.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$here/build"

"$here/scripts/setup.sh" "$build_dir" Release
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc 2>/dev/null || echo 2)"

#!/usr/bin/env bash
# Builds the whole test suite with sanitizers in a build tree of its own and
# runs it. Usage: scripts/sanitize.sh [address|thread]   (default address)
#   address: AddressSanitizer and UndefinedBehaviorSanitizer, every test
#   thread:  ThreadSanitizer, the tests that run threads against each other
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-address}"
case "$kind" in
    address) sanitizers="address,undefined"; build_dir="$here/build-asan"; filter="" ;;
    thread) sanitizers="thread"; build_dir="$here/build-tsan"; filter="SessionStateStress|Checker|UpdateRequest" ;;
    *) echo "usage: scripts/sanitize.sh [address|thread]" >&2; exit 2 ;;
esac

"$here/scripts/setup.sh" --install-only

mkdir -p "$build_dir"
cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMB_SANITIZE="$sanitizers" \
    -DNIMB_BUILD_BENCHMARKS=OFF > "$build_dir/configure.log" 2>&1 || { cat "$build_dir/configure.log"; exit 1; }
cmake --build "$build_dir" --parallel "$(nproc 2>/dev/null || echo 2)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc 2>/dev/null || echo 2)" \
    ${filter:+--tests-regex "$filter"}

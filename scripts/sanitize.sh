#!/usr/bin/env bash
# Builds the test suite with sanitizers in a build tree of its own and runs it.
# Usage: scripts/sanitize.sh [address|thread] [--engine-only]   (default address)
#   address: AddressSanitizer and UndefinedBehaviorSanitizer, every test
#   thread:  ThreadSanitizer, the tests that run threads against each other
#   --engine-only: only what needs no JUCE: the engine with its vector check,
#            the engine's and the preset store's tests (minutes, not an hour)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="address"
engine_only=false

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; }
refuse() { echo "sanitize.sh: $1 (see --help)" >&2; exit 2; }

for argument in "$@"; do
    case "$argument" in
        address|thread) kind="$argument" ;;
        --engine-only) engine_only=true ;;
        -h|--help) usage; exit 0 ;;
        -*) refuse "unknown option $argument" ;;
        *) refuse "unknown sanitizer $argument (address or thread)" ;;
    esac
done
case "$kind" in
    address) sanitizers="address,undefined"; build_dir="$here/build-asan"; filter="" ;;
    thread) sanitizers="thread"; build_dir="$here/build-tsan"; filter="SessionStateStress|Checker|UpdateRequest" ;;
esac
jobs="$(nproc 2>/dev/null || echo 2)"

"$here/scripts/setup.sh" --install-only

mkdir -p "$build_dir"
cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIMB_SANITIZE="$sanitizers" \
    -DNIMB_BUILD_BENCHMARKS=OFF > "$build_dir/configure.log" 2>&1 || { cat "$build_dir/configure.log"; exit 1; }

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

if $engine_only; then
    for target in nimb_engine_vector_check nimb_engine_tests kalder_preset_tests; do
        cmake --build "$build_dir" --target "$target" --parallel "$jobs"
    done
    "$build_dir/tests/nimb_engine_tests"
    "$build_dir/tests/kalder_preset_tests"
    exit 0
fi

cmake --build "$build_dir" --parallel "$jobs"

# On a virtual display of the run's own: without one, JUCE falls back to display :0, and a
# plug-in loaded by a test would attach to whatever desktop that is (and exit with it).
xvfb-run -a --server-args="-screen 0 1920x1200x24" \
    ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" ${filter:+--tests-regex "$filter"}

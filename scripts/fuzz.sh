#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang in build-fuzz/ and runs each for a
# fixed time, starting from its seed corpus in tests/fuzz/corpus/.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds=60
build_dir="$here/build-fuzz"

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; }
refuse() { echo "fuzz.sh: $1 (see --help)" >&2; exit 2; }

given=false
while (($#)); do
    case "$1" in
        -h|--help) usage; exit 0 ;;
        --) shift; continue ;;
        -*) refuse "unknown option $1" ;;
    esac
    $given && refuse "unexpected argument $1"
    [[ "$1" =~ ^[1-9][0-9]*$ ]] || refuse "SECONDS_PER_TARGET must be a whole number of seconds, not $1"
    seconds="$1"
    given=true
    shift
done

source "$here/scripts/lib/packages.sh"
ensure_packages clang libclang-rt-14-dev
"$here/scripts/setup.sh" --install-only

mkdir -p "$build_dir"
CC=clang CXX=clang++ cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DNIMB_BUILD_FUZZERS=ON -DNIMB_BUILD_TESTS=OFF -DNIMB_BUILD_BENCHMARKS=OFF > "$build_dir/configure.log" 2>&1 \
    || { cat "$build_dir/configure.log"; exit 1; }

# The session block's parser alone, then the processor's whole restore.
targets=(preset_reader_fuzz session_parse_fuzz session_state_fuzz)
cmake --build "$build_dir" --parallel "$(nproc 2>/dev/null || echo 2)" --target "${targets[@]}"

# UndefinedBehaviorSanitizer findings stop a run, except those inside JUCE's
# own code that the suppressions file names (each with the reason).
ubsan="halt_on_error=1:print_stacktrace=1:suppressions=$here/scripts/fuzz-ubsan.supp"

status=0
for target in "${targets[@]}"; do
    corpus="$build_dir/corpus/$target"
    mkdir -p "$corpus"
    seeds="$here/tests/fuzz/corpus/$target"
    # Both session targets start from the same real session blocks.
    [[ "$target" == session_* ]] && seeds="$here/tests/fuzz/corpus/session"
    corpora=("$corpus")
    if [ -d "$seeds" ]; then corpora+=("$seeds"); fi
    echo "== $target for ${seconds}s"
    (cd "$build_dir" && UBSAN_OPTIONS="$ubsan" \
        "./tests/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
        "${corpora[@]}") || status=1
done
exit $status

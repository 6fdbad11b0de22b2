#!/usr/bin/env bash
# Builds the plug-in for Windows with its tests (scripts/build-windows.sh
# --tests) and runs them under Wine, as CI does: the engine's, the preset
# store's and the processor's tests and the window tests, then Steinberg's VST3
# validator, built for Windows, with -e on the Windows VST3. Any failure fails
# the script.
#
# Wine runs in a prefix of its own in a temporary folder, removed at the end,
# with its debug output off, on a virtual display of its own (a test opens a
# window): only the programs' exit codes count, never what Wine itself prints.
#
# The validator is built once, from the VST3 SDK in ../shared/vendor beside the
# project (see its README; nothing of it enters the project), through the
# wrapper in tests/windows/validator, into BUILD_DIR/validators/vst3sdk.
#
#   scripts/test-windows.sh [--build-dir DIR] [--vendor DIR]
#
#   --build-dir DIR  the Windows build folder (default: build-windows)
#   --vendor DIR     the folder holding vst3sdk/ (default: ../shared/vendor)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$here/build-windows"
vendor="$(dirname "$here")/shared/vendor"

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; }
refuse() { echo "test-windows.sh: $1 (see --help)" >&2; exit 2; }

while (($#)); do
    case "$1" in
        --build-dir) [ -n "${2:-}" ] || refuse "--build-dir needs a folder"; build_dir="$2"; shift ;;
        --build-dir=?*) build_dir="${1#--build-dir=}" ;;
        --vendor) [ -n "${2:-}" ] || refuse "--vendor needs a folder"; vendor="$2"; shift ;;
        --vendor=?*) vendor="${1#--vendor=}" ;;
        -h|--help) usage; exit 0 ;;
        -*) refuse "unknown option $1" ;;
        *) refuse "unexpected argument $1" ;;
    esac
    shift
done
[ -d "$vendor/vst3sdk" ] || { echo "test-windows.sh: no vst3sdk in $vendor (see --vendor)" >&2; exit 1; }
build_dir="$(mkdir -p "$build_dir" && cd "$build_dir" && pwd)"

source "$here/scripts/lib/packages.sh"
# Wine first: the build finds it and runs the tests through it.
ensure_packages wine wine64 xvfb

# As in build-windows.sh: the validator's objects compiled in another clone
# beside the same vendor folder are reused.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$here")}"
jobs="${NIMB_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}"
NIMB_BUILD_JOBS="$jobs" "$here/scripts/build-windows.sh" --tests "$build_dir"

validator_build="$build_dir/validators/vst3sdk"
logs="$build_dir/validators/logs"
mkdir -p "$logs"
if [ ! -f "$validator_build/CMakeCache.txt" ]; then
    cmake -S "$here/tests/windows/validator" -B "$validator_build" \
        -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchains/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DVST3_SDK="$vendor/vst3sdk" \
        -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
        > "$logs/configure-validator.log" 2>&1 || { cat "$logs/configure-validator.log"; exit 1; }
fi
cmake --build "$validator_build" --target validator --parallel "$jobs" > "$logs/build-validator.log" 2>&1 \
    || { tail -n 40 "$logs/build-validator.log"; exit 1; }

# A fresh prefix: nothing of a user's Wine, and the tests' settings and presets
# go nowhere else. Wine's Mono and Gecko are not wanted (they would be offered
# for download).
prefix="$(mktemp -d "${TMPDIR:-/tmp}/nimb-wine.XXXXXX")"
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
xvfb_pid=""
finish() {
    wineserver -k > /dev/null 2>&1 || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2> /dev/null || true
    rm -rf -- "$prefix"
}
trap finish EXIT

# The whole Wine session, from its first start, sees this display only: Wine
# keeps the display its first process found for the prefix's desktop.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$prefix/display" 2> "$logs/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$prefix/display" ] && break; sleep 0.1; done
[ -s "$prefix/display" ] || { echo "test-windows.sh: Xvfb did not start (see $logs/xvfb.log)" >&2; exit 1; }
export DISPLAY=":$(cat "$prefix/display")"
unset WAYLAND_DISPLAY

started=$SECONDS
wineboot --init > "$logs/wineboot.log" 2>&1 || true
# Waits for the prefix to settle; a Wine that never settles shows in the tests.
timeout 120 wineserver -w || true
echo "Wine prefix ready in $((SECONDS - started)) s"

ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"

vst3="$build_dir/NimbReverb_artefacts/Release/VST3/Nimb Reverb.vst3"
started=$SECONDS
if timeout 600 wine "$validator_build/bin/validator.exe" -e "$vst3" > "$logs/steinberg-vst3.log" 2>&1; then
    echo "Steinberg's validator -e, Windows VST3 under Wine: PASS ($((SECONDS - started)) s): $(grep -m1 '^Result:' "$logs/steinberg-vst3.log")"
else
    echo "Steinberg's validator -e, Windows VST3 under Wine: FAIL, the end of $logs/steinberg-vst3.log:"
    tail -n 30 "$logs/steinberg-vst3.log" | sed 's/^/    /'
    exit 1
fi

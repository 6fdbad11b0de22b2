#!/usr/bin/env bash
# Runs the plug-in validators on the built plug-ins, as CI does: pluginval at
# strictness 10 on the VST3 and on the LV2 (by its URI), each with its editor
# tests on a virtual display, and Steinberg's validator with -e on the VST3.
# Any failure fails the script; each validator's output is in
# BUILD_DIR/validators/logs.
#
# The validators are built once, from the copies in ../shared/vendor beside the
# project (see its README; nothing of them enters the project), into
# BUILD_DIR/validators, and rebuilt only when their sources change.
#
#   scripts/validate.sh [--build-dir DIR] [--vendor DIR] [--no-build]
#
#   --build-dir DIR  the project's build folder (default: build)
#   --vendor DIR     the folder holding pluginval/ and vst3sdk/ (default: ../shared/vendor)
#   --no-build       validate the plug-ins as they are built, without building them first
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$here/build"
vendor="$(dirname "$here")/shared/vendor"
build=true

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; }
refuse() { echo "validate.sh: $1 (see --help)" >&2; exit 2; }

while (($#)); do
    case "$1" in
        --build-dir) [ -n "${2:-}" ] || refuse "--build-dir needs a folder"; build_dir="$2"; shift ;;
        --build-dir=?*) build_dir="${1#--build-dir=}" ;;
        --vendor) [ -n "${2:-}" ] || refuse "--vendor needs a folder"; vendor="$2"; shift ;;
        --vendor=?*) vendor="${1#--vendor=}" ;;
        --no-build) build=false ;;
        -h|--help) usage; exit 0 ;;
        -*) refuse "unknown option $1" ;;
        *) refuse "unexpected argument $1" ;;
    esac
    shift
done

for part in pluginval vst3sdk; do
    [ -d "$vendor/$part" ] || { echo "validate.sh: no $part in $vendor (see --vendor)" >&2; exit 1; }
done

source "$here/scripts/lib/packages.sh"
ensure_packages ladspa-sdk xvfb xauth

tools="$build_dir/validators"
logs="$tools/logs"
mkdir -p "$logs"
jobs="$(nproc 2>/dev/null || echo 2)"
launcher=()
command -v ccache > /dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# Configures a validator's build folder the first time, then builds what changed.
build_validator() { # source, folder, target, configure options...
    local source="$1" folder="$2" target="$3"
    shift 3
    if [ ! -f "$folder/CMakeCache.txt" ]; then
        cmake -S "$source" -B "$folder" -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" "$@" > "$logs/configure-$target.log" 2>&1 \
            || { cat "$logs/configure-$target.log"; exit 1; }
    fi
    cmake --build "$folder" --target "$target" --parallel "$jobs" > "$logs/build-$target.log" 2>&1 \
        || { tail -n 40 "$logs/build-$target.log"; exit 1; }
}

echo "Building the validators (once) in $tools"
build_validator "$vendor/vst3sdk" "$tools/vst3sdk" validator \
    -DSMTG_ENABLE_VST3_PLUGIN_EXAMPLES=OFF -DSMTG_ENABLE_VST3_HOSTING_EXAMPLES=OFF -DSMTG_ENABLE_VSTGUI_SUPPORT=OFF
build_validator "$vendor/pluginval" "$tools/pluginval" pluginval -DPLUGINVAL_FETCH_JUCE=OFF
steinberg="$tools/vst3sdk/bin/Release/validator"
pluginval="$(find "$tools/pluginval" -type f -name pluginval -perm -u+x | head -n 1)"
[ -x "$steinberg" ] && [ -n "$pluginval" ] || { echo "validate.sh: the validators did not build (see $logs)" >&2; exit 1; }

if $build; then
    cmake --build "$build_dir" --target NimbReverb_VST3 NimbReverb_LV2 --parallel "$jobs"
fi
artefacts="$build_dir/NimbReverb_artefacts/Release"
vst3="$artefacts/VST3/Nimb Reverb.vst3"
lv2="$artefacts/LV2/Nimb Reverb.lv2"
uri="$(sed -n 's/^set(NIMB_LV2_URI "\(.*\)")$/\1/p' "$here/cmake/NimbJuce.cmake")"
[ -d "$vst3" ] && [ -d "$lv2" ] && [ -n "$uri" ] || { echo "validate.sh: no built VST3 and LV2 in $artefacts" >&2; exit 1; }

# JUCE's LV2 host ignores LV2_PATH: the bundle is found in the .lv2 folder of
# a throw-away home, which also keeps the plug-in's settings and presets out
# of the user's.
home="$(mktemp -d)"
trap 'rm -rf -- "$home"' EXIT
mkdir -p "$home/.lv2"
ln -s "$lv2" "$home/.lv2/"

failures=0
run() { # log name, what it checks, command...
    local log="$logs/$1.log" what="$2" started=$SECONDS
    shift 2
    if "$@" > "$log" 2>&1; then
        printf '%-40s PASS (%d s)\n' "$what" $((SECONDS - started))
    else
        printf '%-40s FAIL (%d s), the end of %s:\n' "$what" $((SECONDS - started)) "$log"
        tail -n 30 "$log" | sed 's/^/    /'
        failures=$((failures + 1))
    fi
}
on_display() { HOME="$home" KALDER_NO_UPDATE_CHECK=1 xvfb-run -a --server-args="-screen 0 1920x1200x24" "$@"; }

run pluginval-vst3 "pluginval, VST3, strictness 10" on_display "$pluginval" --strictness-level 10 --validate-in-process --validate "$vst3"
run pluginval-lv2 "pluginval, LV2, strictness 10" on_display "$pluginval" --strictness-level 10 --validate-in-process --validate "$uri"
run steinberg-vst3 "Steinberg's validator -e, VST3" env HOME="$home" "$steinberg" -e "$vst3"

((failures == 0)) || { echo "$failures validator runs failed"; exit 1; }
echo "every validator passed"

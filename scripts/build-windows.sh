#!/usr/bin/env bash
# Cross-builds Nimb Reverb for 64-bit Windows on Debian with MinGW-w64: the
# VST3, the CLAP (where clap-juce-extensions can be had, see
# cmake/NimbClap.cmake) and the standalone application, in
# BUILD_DIR/NimbReverb_artefacts/Release/ (BUILD_DIR is build-windows/ unless given).
#
#   scripts/build-windows.sh [--tests] [BUILD_DIR]
#
#   --tests  also build the tests that run on Windows (tests/windows; they run
#            under Wine with scripts/test-windows.sh)
#
# Installs the cross compiler and MinGW-w64's zlib with apt where missing.
# Each binary carries its C and C++ runtimes and imports only DLLs that come
# with Windows. Not built for Windows: the LV2, the tools, the tests and the
# benchmarks. Debian's JUCE has no PNG, JPEG, FLAC or Ogg code for MinGW, so
# the Windows build reads no image or compressed audio files (the plug-ins
# need none). NIMB_BUILD_JOBS sets the parallel jobs (default: all cores).
# Last, it packs BUILD_DIR/nimb-reverb-VERSION-windows-x64.zip: the VST3
# bundle, the CLAP, the application, INSTALL.txt (where each format goes) and
# the licence.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; }
refuse() { echo "build-windows.sh: $1 (see --help)" >&2; exit 2; }

positional=()
tests=OFF
while (($#)); do
    case "$1" in
        --tests) tests=ON ;;
        -h|--help) usage; exit 0 ;;
        --) shift; positional+=("$@"); break ;;
        -*) refuse "unknown option $1" ;;
        *) positional+=("$1") ;;
    esac
    shift
done
((${#positional[@]} <= 1)) || refuse "unexpected argument ${positional[1]}"
build_dir="${positional[0]:-$here/build-windows}"
jobs="${NIMB_BUILD_JOBS:-$(nproc 2>/dev/null || echo 2)}"

source "$here/scripts/lib/packages.sh"
ensure_packages cmake ccache juce-modules-source g++-mingw-w64-x86-64-posix libz-mingw-w64-dev zip
[ "$tests" = OFF ] || ensure_packages googletest

juce_dir="$(dirname "$(dpkg -L juce-modules-source | grep -m1 '/cmake/JUCE-[^/]*/JUCEConfig.cmake$')")"
# ccache hashes paths below the project's parent folder as relative ones, so
# another clone beside it (CI's) reuses what this one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(dirname "$here")}"

cmake -S "$here" -B "$build_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$here/cmake/toolchains/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DJUCE_DIR="$juce_dir" \
    -DNIMB_BUILD_TESTS=$tests -DNIMB_BUILD_BENCHMARKS=OFF

targets=(nimb_engine_vector_check NimbReverb_VST3 NimbReverb_Standalone)
if grep -q "/NimbReverb_CLAP.dir$" "$build_dir/CMakeFiles/TargetDirectories.txt"; then
    targets+=(NimbReverb_CLAP)
fi
[ "$tests" = OFF ] || targets+=(nimb_engine_tests kalder_preset_tests nimb_processor_tests nimb_windows_ui_tests)
cmake --build "$build_dir" --target "${targets[@]}" -j "$jobs"

echo
echo "Built for Windows in $build_dir/NimbReverb_artefacts/Release:"
find "$build_dir/NimbReverb_artefacts/Release" \( -name '*.vst3' -o -name '*.clap' -o -name '*.exe' \) -type f -printf '  %P (%s bytes)\n'

# The zip a Windows user unpacks: each format as it is installed, the
# instructions and the licence, with Windows line ends.
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")"
release="$build_dir/NimbReverb_artefacts/Release"
staging="$build_dir/zip/nimb-reverb-$version-windows-x64"
zip_file="$build_dir/nimb-reverb-$version-windows-x64.zip"
rm -rf "$build_dir/zip" "$zip_file"
mkdir -p "$staging"
cp -R "$release/VST3/Nimb Reverb.vst3" "$staging/"
[ -f "$release/CLAP/Nimb Reverb.clap" ] && cp "$release/CLAP/Nimb Reverb.clap" "$staging/"
cp "$release/Standalone/Nimb Reverb.exe" "$staging/"
# Debug information stays in the build folder's copies.
find "$staging" -type f \( -name '*.vst3' -o -name '*.clap' -o -name '*.exe' \) \
    -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
sed "s/@VERSION@/$version/; s/$/\r/" "$here/packaging/windows/INSTALL.txt" > "$staging/INSTALL.txt"
sed 's/$/\r/' "$here/LICENSE" > "$staging/LICENSE.txt"
(cd "$build_dir/zip" && zip -qr -X "$zip_file" "$(basename "$staging")")
echo "Zip for Windows users: $zip_file ($(stat -c %s "$zip_file") bytes)"

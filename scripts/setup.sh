#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (as root, or through sudo), then
# configures and builds the project. The tests run jalv (a Debian LV2 host) on
# a dummy JACK server and a virtual X display to check what the LV2 bundle
# tells a real host, validate the LV2 description against the LV2 schemas
# (lv2-dev, sordi), and build and check the Debian package (dpkg-dev, lintian).
# Usage: scripts/setup.sh [BUILD_DIR] [BUILD_TYPE]   or   scripts/setup.sh --install-only
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
install_only=false

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; }
refuse() { echo "setup.sh: $1 (see --help)" >&2; exit 2; }

positional=()
while (($#)); do
    case "$1" in
        --install-only) install_only=true ;;
        -h|--help) usage; exit 0 ;;
        --) shift; positional+=("$@"); break ;;
        -*) refuse "unknown option $1" ;;
        *) positional+=("$1") ;;
    esac
    shift
done
((${#positional[@]} <= 2)) || refuse "unexpected argument ${positional[2]}"
if $install_only && ((${#positional[@]})); then refuse "--install-only takes no build folder"; fi
build_dir="${positional[0]:-$here/build}"
build_type="${positional[1]:-Release}"

source "$here/scripts/lib/packages.sh"
ensure_packages \
    build-essential cmake pkg-config ccache \
    juce-modules-source \
    libcurl4-openssl-dev libflac-dev libvorbis-dev libogg-dev \
    libasound2-dev libjack-jackd2-dev libfreetype-dev libfontconfig1-dev fonts-dejavu-core \
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev \
    libgtest-dev libgmock-dev libbenchmark-dev \
    locales \
    jalv lilv-utils jackd2 xvfb xauth x11-utils openbox xdotool imagemagick \
    lv2-dev sordi dpkg-dev lintian
$install_only && exit 0

jobs="$(nproc 2>/dev/null || echo 2)"
mkdir -p "$build_dir"
cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" > "$build_dir/configure.log" 2>&1 \
    || { cat "$build_dir/configure.log"; exit 1; }
cmake --build "$build_dir" --parallel "$jobs"

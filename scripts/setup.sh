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
if [ "${1:-}" = "--install-only" ]; then
    install_only=true
    shift
fi
build_dir="${1:-$here/build}"
build_type="${2:-Release}"

source "$here/scripts/lib/packages.sh"
ensure_packages \
    build-essential cmake pkg-config ccache \
    juce-modules-source \
    libcurl4-openssl-dev libflac-dev libvorbis-dev libogg-dev \
    libasound2-dev libfreetype-dev libfontconfig1-dev fonts-dejavu-core \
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

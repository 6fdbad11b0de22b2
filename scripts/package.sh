#!/usr/bin/env bash
# Builds the Debian package of Nimb Reverb with CPack:
# build/nimb-reverb_<version>_<architecture>.deb, with its dependencies worked
# out by dpkg-shlibdeps, then lists its contents and, where lintian is
# installed, what lintian says of it.
#
#   scripts/package.sh [--build-dir DIR] [--no-build] [--no-lintian]
#                      [--without-update-check]
#
# --without-update-check builds the plug-ins without the daily update check,
# as distribution packages ship them (the NIMB_UPDATE_CHECK build option).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$here/build"
build=true
lint=true
update_check=ON

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; }
refuse() { echo "package.sh: $1 (see --help)" >&2; exit 2; }

while (($#)); do
    case "$1" in
        --build-dir) [ -n "${2:-}" ] || refuse "--build-dir needs a folder"; build_dir="$2"; shift ;;
        --build-dir=?*) build_dir="${1#--build-dir=}" ;;
        --no-build) build=false ;;
        --no-lintian) lint=false ;;
        --without-update-check) update_check=OFF ;;
        -h|--help) usage; exit 0 ;;
        -*) refuse "unknown option $1" ;;
        *) refuse "unexpected argument $1" ;;
    esac
    shift
done

if $build; then
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
        "$here/scripts/setup.sh" --install-only
        cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release > /dev/null
    fi
    # Set on every build, so a package never carries the choice of an earlier run by surprise.
    cmake -S "$here" -B "$build_dir" -DNIMB_UPDATE_CHECK="$update_check" > /dev/null
    cmake --build "$build_dir" --target NimbReverb_All nimb_install_assets --parallel "$(nproc 2>/dev/null || echo 2)"
fi

cd "$build_dir"
rm -f nimb-reverb_*.deb
cpack -G DEB -C Release > cpack.log 2>&1 || { cat cpack.log; exit 1; }
package="$(ls nimb-reverb_*.deb)"

echo "$build_dir/$package"
dpkg-deb --field "$package"
if $lint && command -v lintian > /dev/null; then
    echo "lintian:"
    lintian --tag-display-limit 0 "$package" || true
fi

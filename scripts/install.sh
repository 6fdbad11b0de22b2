#!/usr/bin/env bash
# Installs Nimb Reverb's VST3, LV2 and CLAP plug-ins and its standalone
# application from this tree, and removes them again.
#
#   scripts/install.sh                    for you: ~/.vst3, ~/.lv2, ~/.clap, ~/.local/bin, ~/.local/share
#   sudo scripts/install.sh --system      for everyone: /usr/lib/vst3, /usr/lib/lv2, /usr/lib/clap, /usr/bin, /usr/share
#   scripts/install.sh --prefix DIR       under DIR: DIR/lib/vst3, ..., DIR/bin, DIR/share
#   scripts/install.sh --uninstall [--system | --prefix DIR]
#                                         removes exactly the files that install put there
#
# Run as root, it installs system-wide unless told otherwise. It builds what
# is missing in build/ first (--build-dir DIR for another build folder,
# --no-build to install what is there). The list of installed files is kept in
# <prefix>/share/nimb-reverb/installed-files for the removal.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$here/build"
prefix=""
uninstall=false
build=true

usage() { sed -n '2,16p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; }

while (($#)); do
    case "$1" in
        --system) prefix=/usr ;;
        --prefix) prefix="${2:?--prefix needs a folder}"; shift ;;
        --prefix=*) prefix="${1#--prefix=}" ;;
        --build-dir) build_dir="${2:?--build-dir needs a folder}"; shift ;;
        --uninstall) uninstall=true ;;
        --no-build) build=false ;;
        -h|--help) usage; exit 0 ;;
        *) echo "install.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
    shift
done

if [ -z "$prefix" ]; then
    if [ "$(id -u)" -eq 0 ]; then prefix=/usr; else prefix="${HOME:?HOME is not set}/.local"; fi
fi
prefix="$(realpath -m "$prefix")"
record="$prefix/share/nimb-reverb/installed-files"

# Root's rights only where the prefix asks for them.
as_owner=()
writable_parent="$prefix"
while [ ! -e "$writable_parent" ]; do writable_parent="$(dirname "$writable_parent")"; done
if [ ! -w "$writable_parent" ] || { [ "$prefix" = /usr ] && [ "$(id -u)" -ne 0 ]; }; then
    as_owner=(sudo)
fi

# Within the folders that are ours alone (a bundle, our doc and data folders),
# folders left empty go too; shared ones such as ~/.vst3 or share/icons stay.
remove_empty_folders_of() {
    local folder="$1"
    while [ -d "$folder" ] && [[ "$folder" == *.vst3* || "$folder" == *.lv2 || "$folder" == */nimb-reverb ]]; do
        "${as_owner[@]}" rmdir "$folder" 2>/dev/null || break
        folder="$(dirname "$folder")"
    done
}

if $uninstall; then
    if [ ! -f "$record" ]; then
        echo "Nothing of Nimb Reverb is recorded as installed under $prefix ($record is missing)." >&2
        exit 1
    fi
    removed=0
    while IFS= read -r file; do
        [ -n "$file" ] || continue
        if [ -f "$file" ] || [ -L "$file" ]; then
            "${as_owner[@]}" rm -f "$file"
            removed=$((removed + 1))
        fi
        remove_empty_folders_of "$(dirname "$file")"
    done < "$record"
    echo "Removed Nimb Reverb from $prefix ($removed files)."
    exit 0
fi

if $build; then
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
        "$here/scripts/setup.sh" --install-only
        cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release > /dev/null
    fi
    cmake --build "$build_dir" --target NimbReverb_All nimb_install_assets --parallel "$(nproc 2>/dev/null || echo 2)"
fi

# CMake writes its list of installed files into the build folder; it is moved
# beside what it lists, so removal needs no build folder.
manifest="$build_dir/install_manifest.txt"
"${as_owner[@]}" rm -f "$manifest"
"${as_owner[@]}" cmake --install "$build_dir" --prefix "$prefix"
"${as_owner[@]}" mkdir -p "$(dirname "$record")"
{ cat "$manifest"; echo; echo "$record"; } | "${as_owner[@]}" tee "$record" > /dev/null
"${as_owner[@]}" rm -f "$manifest"

echo
echo "Nimb Reverb is installed under $prefix. To remove it:"
if [ "$prefix" = "$(realpath -m "${HOME:-/nonexistent}/.local")" ]; then
    echo "  scripts/install.sh --uninstall"
elif [ "$prefix" = /usr ]; then
    echo "  sudo scripts/install.sh --uninstall --system"
else
    echo "  scripts/install.sh --uninstall --prefix $prefix"
fi

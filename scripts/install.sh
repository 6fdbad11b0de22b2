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
# --no-build to install what is there); under root that build runs as the user
# behind sudo or as the build folder's owner, never as root. The files it
# installed and the folders it made are recorded in
# <prefix>/share/nimb-reverb/installed-files; removal takes away only those
# files, if they are still the ones installed, and those folders, if empty.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$here/build"
prefix=""
uninstall=false
build=true

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; }
refuse() { echo "install.sh: $1 (see --help)" >&2; exit 2; }

while (($#)); do
    case "$1" in
        --system) prefix=/usr ;;
        --prefix) [ -n "${2:-}" ] || refuse "--prefix needs a folder"; prefix="$2"; shift ;;
        --prefix=?*) prefix="${1#--prefix=}" ;;
        --build-dir) [ -n "${2:-}" ] || refuse "--build-dir needs a folder"; build_dir="$2"; shift ;;
        --build-dir=?*) build_dir="${1#--build-dir=}" ;;
        --prefix=|--build-dir=) refuse "${1%=} needs a folder" ;;
        --uninstall) uninstall=true ;;
        --no-build) build=false ;;
        -h|--help) usage; exit 0 ;;
        -*) refuse "unknown option $1" ;;
        *) refuse "unexpected argument $1" ;;
    esac
    shift
done

uid="$(id -u)"

# realpath's answer in REPLY, whole even when the path ends in a newline
# (which command substitution would strip).
canonical() { local path; path="$(realpath -m -- "$1"; echo .)"; REPLY="${path%$'\n.'}"; }
parent_of() { REPLY="${1%/*}"; [ -n "$REPLY" ] || REPLY=/; }

if [ -z "$prefix" ]; then
    if [ "$uid" -eq 0 ]; then prefix=/usr; else prefix="${HOME:?HOME is not set}/.local"; fi
fi
canonical "$prefix"
prefix="$REPLY"
record="$prefix/share/nimb-reverb/installed-files"
record_magic="nimb-reverb install record 2"

# The folders an install writes into: the prefix and, for the per-user layout
# that cmake/NimbInstallLayout.cmake picks (the prefix is $HOME/.local, compared
# as it compares them), the hosts' folders in the home folder. roots are the
# names CMake writes to, real_roots the same folders with links resolved.
roots=("$prefix")
home="${HOME:-}"
while [[ "$home" == */ ]]; do home="${home%/}"; done
if [ -n "$home" ] && [ "$prefix" = "$home/.local" ]; then
    roots+=("$home/.vst3" "$home/.lv2" "$home/.clap")
fi
real_roots=()
for root in "${roots[@]}"; do
    canonical "$root"
    real_roots+=("$REPLY")
done

# Root's rights only where the prefix asks for them.
as_owner=()
writable_parent="$prefix"
while [ ! -e "$writable_parent" ]; do parent_of "$writable_parent"; writable_parent="$REPLY"; done
if [ ! -w "$writable_parent" ] || { [ "$prefix" = /usr ] && [ "$uid" -ne 0 ]; }; then
    as_owner=(sudo)
fi

# Succeeds when the path is one of the real roots or lies inside one, spelt
# plainly (no '.', '..' or empty parts) and with no symbolic link anywhere from
# that root down: a link there, whoever made it, would lead a removal or a copy
# into a folder that is not ours. Parts above the last that exist must be
# folders. Leaves the path below its root in 'relative'.
relative=""
within_roots() {
    local path="$1" root current last i
    local -a parts=()
    for root in "${real_roots[@]}"; do
        if [ "$path" = "$root" ]; then
            relative=""
        elif [[ "$path" == "$root"/* ]]; then
            relative="${path#"$root"/}"
        else
            continue
        fi
        if [ -e "$root" ] && { [ -L "$root" ] || [ ! -d "$root" ]; }; then return 1; fi
        [ -z "$relative" ] && return 0
        [[ "$relative" == */ ]] && return 1
        IFS=/ read -r -d '' -a parts < <(printf '%s\0' "$relative")
        current="$root"
        last=$((${#parts[@]} - 1))
        for i in "${!parts[@]}"; do
            case "${parts[i]}" in ""|.|..) return 1 ;; esac
            current="$current/${parts[i]}"
            [ -L "$current" ] && return 1
            if ((i < last)) && [ -e "$current" ] && [ ! -d "$current" ]; then return 1; fi
        done
        return 0
    done
    return 1
}

identity_of() { stat -c '%d:%i' -- "$1"; }
checksum_of() { local sum; sum="$(sha256sum < "$1")"; echo "${sum%% *}"; }

# The record: NUL-separated, so that any byte a path may hold survives it.
# After the magic line, 'd' IDENTITY FOLDER for each folder the install made and
# 'f' IDENTITY SHA256 FILE for each file it put down; IDENTITY is the
# device:inode pair at install time.
record_files=() record_file_ids=() record_file_sums=() record_folders=() record_folder_ids=()
read_record() {
    local first kind id sum path
    {
        IFS= read -r -d '' first || true
        [ "$first" = "$record_magic" ] || return 1
        while IFS= read -r -d '' kind; do
            case "$kind" in
                f) IFS= read -r -d '' id && IFS= read -r -d '' sum && IFS= read -r -d '' path || return 1
                   record_files+=("$path"); record_file_ids+=("$id"); record_file_sums+=("$sum") ;;
                d) IFS= read -r -d '' id && IFS= read -r -d '' path || return 1
                   record_folders+=("$path"); record_folder_ids+=("$id") ;;
                *) return 1 ;;
            esac
        done
    } < "$record"
}

# Before the record held identities it was CMake's install_manifest.txt, one
# path a line, followed by the record's own path.
is_plain_list_record() { local first; IFS= read -r -d '' first < "$record" || true; [[ "$first" == /* ]]; }

kept=()
keep() { kept+=("$1"); }

# For the plain list, which names no folders: those left empty go where they are
# Nimb Reverb's alone (a bundle and what is in it, or a folder named
# nimb-reverb), never a root such as ~/.vst3 and nothing above one.
prune_own_folders() {
    local folder="$1"
    while within_roots "$folder" && [ -n "$relative" ]; do
        case "/$relative/" in
            */*.vst3/*|*/*.lv2/*|*/*.clap/*|*/nimb-reverb/*) ;;
            *) return 0 ;;
        esac
        "${as_owner[@]}" rmdir -- "$folder" 2>/dev/null || return 0
        parent_of "$folder"
        folder="$REPLY"
    done
}

if $uninstall; then
    if [ ! -e "$record" ] && [ ! -L "$record" ]; then
        echo "Nothing of Nimb Reverb is recorded as installed under $prefix ($record is missing)." >&2
        exit 1
    fi
    if ! within_roots "$record" || [ ! -f "$record" ]; then
        echo "install.sh: $record is not a regular file reached without links; nothing removed" >&2
        exit 1
    fi
    removed=0
    if read_record; then
        for i in "${!record_files[@]}"; do
            file="${record_files[i]}"
            if ! within_roots "$file"; then
                keep "$file (outside the install's folders, or reached through a link)"
            elif [ ! -e "$file" ] && [ ! -L "$file" ]; then
                continue
            elif [ -L "$file" ] || [ ! -f "$file" ]; then
                keep "$file (no longer a regular file)"
            elif [ "$(identity_of "$file")" != "${record_file_ids[i]}" ] \
                || [ "$(checksum_of "$file")" != "${record_file_sums[i]}" ]; then
                keep "$file (replaced or changed since it was installed)"
            else
                "${as_owner[@]}" rm -f -- "$file"
                removed=$((removed + 1))
            fi
        done
        "${as_owner[@]}" rm -f -- "$record"
        # Deepest first, so that a folder's own empty folders are gone when its turn comes.
        while IFS= read -r -d '' entry; do
            i="${entry#*:}"
            folder="${record_folders[i]}"
            if within_roots "$folder" && [ -d "$folder" ] && [ "$(identity_of "$folder")" = "${record_folder_ids[i]}" ]; then
                "${as_owner[@]}" rmdir -- "$folder" 2>/dev/null || true
            fi
        done < <(for i in "${!record_folders[@]}"; do printf '%d:%d\0' "${#record_folders[i]}" "$i"; done | sort -z -t: -k1,1nr)
    elif is_plain_list_record; then
        mapfile -t lines < "$record"
        for file in "${lines[@]}"; do
            if [ -z "$file" ] || [ "$file" = "$record" ]; then continue; fi
            if [ ! -e "$file" ] && [ ! -L "$file" ]; then continue; fi
            if [[ "$file" != /* ]] || ! within_roots "$file" || [ -L "$file" ] || [ ! -f "$file" ]; then
                keep "$file (not a regular file inside the install's folders, or reached through a link)"
                continue
            fi
            "${as_owner[@]}" rm -f -- "$file"
            removed=$((removed + 1))
            parent_of "$file"
            prune_own_folders "$REPLY"
        done
        "${as_owner[@]}" rm -f -- "$record"
        parent_of "$record"
        prune_own_folders "$REPLY"
    else
        echo "install.sh: $record is not a record this script wrote; nothing removed" >&2
        exit 1
    fi
    echo "Removed Nimb Reverb from $prefix ($removed files)."
    if ((${#kept[@]})); then
        echo "Left in place:" >&2
        printf '  %s\n' "${kept[@]}" >&2
    fi
    exit 0
fi

# A build under root would leave root's files in the user's build folder, and
# the user's next build there would fail; it runs as the user the checkout
# belongs to instead (package installs in setup.sh still run as root).
builder=()
if $build && [ "$uid" -eq 0 ]; then
    build_user=""
    if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
        build_user="$SUDO_USER"
    else
        canonical "$build_dir"
        owned="$REPLY"
        while [ ! -e "$owned" ]; do parent_of "$owned"; owned="$REPLY"; done
        owner="$(stat -c %u -- "$owned")"
        if [ "$owner" -ne 0 ]; then build_user="$(id -nu "$owner" 2>/dev/null)" || build_user=""; fi
    fi
    if [ -z "$build_user" ]; then
        echo "install.sh: will not build as root; build first as your user (scripts/setup.sh), then run this again with --no-build" >&2
        exit 1
    fi
    if command -v runuser > /dev/null; then builder=(runuser -u "$build_user" --); else builder=(sudo -u "$build_user" --); fi
fi

if $build; then
    if [ ! -f "$build_dir/CMakeCache.txt" ]; then
        "$here/scripts/setup.sh" --install-only
        "${builder[@]}" cmake -S "$here" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release > /dev/null
    fi
    "${builder[@]}" cmake --build "$build_dir" --target NimbReverb_All nimb_install_assets --parallel "$(nproc 2>/dev/null || echo 2)"
fi

# CMake installs into a staging folder first: its tree tells exactly which
# files and folders the install consists of, whatever bytes their names hold,
# and nothing is written to the prefix before every destination is checked.
stage="$(mktemp -d)"
trap 'rm -rf -- "$stage"' EXIT
tree="$stage/tree"
manifest="$build_dir/install_manifest.txt"
"${as_owner[@]}" rm -f -- "$manifest"
if ! DESTDIR="$tree" cmake --install "$build_dir" --prefix "$prefix" > "$stage/install.log" 2>&1; then
    cat "$stage/install.log" >&2
    rm -f -- "$manifest"
    exit 1
fi
rm -f -- "$manifest"

problem() { echo "install.sh: $1; nothing was installed" >&2; exit 1; }

# Where a path CMake wrote to lands, in REPLY; fails for one outside the roots.
destination_of() {
    local path="$1" i
    for i in "${!roots[@]}"; do
        if [ "$path" = "${roots[i]}" ]; then REPLY="${real_roots[i]}"; return 0; fi
        if [[ "$path" == "${roots[i]}"/* ]]; then REPLY="${real_roots[i]}/${path#"${roots[i]}"/}"; return 0; fi
    done
    return 1
}
is_above_a_root() {
    local root
    for root in "${roots[@]}"; do [[ "$root" == "$1"/* ]] && return 0; done
    return 1
}

# find lists each folder before what it holds, so folders get made in order.
staged_folders=() folders=() files=()
while IFS= read -r -d '' kind && IFS= read -r -d '' path; do
    path="/$path"
    if ! destination_of "$path"; then
        [ "$kind" = d ] && is_above_a_root "$path" && continue
        problem "the install would put $path outside $prefix"
    fi
    case "$kind" in
        d) staged_folders+=("$path"); folders+=("$REPLY") ;;
        f) files+=("$REPLY") ;;
        *) problem "the install would put down $path, which is neither a file nor a folder" ;;
    esac
done < <(find "$tree" -mindepth 1 -printf '%y\0%P\0' 2>/dev/null)
((${#files[@]})) || problem "the install in $build_dir put down no files"

for folder in "${folders[@]}"; do
    within_roots "$folder" || problem "$folder is, or is reached through, a symbolic link"
    [ ! -e "$folder" ] || [ -d "$folder" ] || problem "$folder is in the way and is not a folder"
done
for file in "${files[@]}" "$record"; do
    within_roots "$file" || problem "$file is, or is reached through, a symbolic link"
    [ ! -e "$file" ] || [ -f "$file" ] || problem "$file is in the way and is not a regular file"
done

# An earlier install's folders stay recorded, or a reinstall would forget them;
# so do its files that this install no longer puts down.
declare -A placing=()
for file in "${files[@]}"; do placing["$file"]=1; done
made=() made_ids=() carried=() carried_ids=() carried_sums=()
if [ -f "$record" ] && read_record; then
    for i in "${!record_folders[@]}"; do
        folder="${record_folders[i]}"
        if within_roots "$folder" && [ -d "$folder" ] && [ "$(identity_of "$folder")" = "${record_folder_ids[i]}" ]; then
            made+=("$folder"); made_ids+=("${record_folder_ids[i]}")
        fi
    done
    for i in "${!record_files[@]}"; do
        [ -z "${placing["${record_files[i]}"]:-}" ] || continue
        carried+=("${record_files[i]}"); carried_ids+=("${record_file_ids[i]}"); carried_sums+=("${record_file_sums[i]}")
    done
fi
declare -A already_made=()
for folder in "${made[@]}"; do already_made["$folder"]=1; done

make_folder() {
    local folder="$1" mode="$2"
    [ -e "$folder" ] && return 0
    parent_of "$folder"
    [ -d "$REPLY" ] || "${as_owner[@]}" mkdir -p -- "$REPLY"
    "${as_owner[@]}" mkdir -m "$mode" -- "$folder"
    if [ -z "${already_made["$folder"]:-}" ]; then
        made+=("$folder"); made_ids+=("$(identity_of "$folder")")
    fi
}

for i in "${!folders[@]}"; do
    make_folder "${folders[i]}" "$(stat -c %a -- "$tree${staged_folders[i]}")"
done
for folder in "$prefix/share" "$prefix/share/nimb-reverb"; do make_folder "$folder" 755; done

# Each file is copied beside its destination and renamed over it: the rename
# replaces whatever is there instead of writing through it, and a running
# nimb-reverb keeps its old program file rather than failing as busy.
put() {
    local source="$1" destination="$2" part
    parent_of "$destination"
    part="$REPLY/.nimb-reverb-installing.$$"
    "${as_owner[@]}" cp --remove-destination --preserve=mode,timestamps -- "$source" "$part"
    "${as_owner[@]}" mv -fT -- "$part" "$destination"
}

{
    printf '%s\0' "$record_magic"
    for i in "${!made[@]}"; do printf 'd\0%s\0%s\0' "${made_ids[i]}" "${made[i]}"; done
    for i in "${!carried[@]}"; do printf 'f\0%s\0%s\0%s\0' "${carried_ids[i]}" "${carried_sums[i]}" "${carried[i]}"; done
} > "$stage/record"
chmod 644 "$stage/record"

installed=0
while IFS= read -r -d '' kind && IFS= read -r -d '' path; do
    [ "$kind" = f ] || continue
    destination_of "/$path"
    file="$REPLY"
    put "$tree/$path" "$file"
    printf 'f\0%s\0%s\0%s\0' "$(identity_of "$file")" "$(checksum_of "$file")" "$file" >> "$stage/record"
    installed=$((installed + 1))
done < <(find "$tree" -mindepth 1 -printf '%y\0%P\0')
put "$stage/record" "$record"

echo "Nimb Reverb is installed under $prefix ($installed files). To remove it:"
canonical "${HOME:-/nonexistent}/.local"
if [ "$prefix" = "$REPLY" ]; then
    echo "  scripts/install.sh --uninstall"
elif [ "$prefix" = /usr ]; then
    echo "  sudo scripts/install.sh --uninstall --system"
else
    printf '  scripts/install.sh --uninstall --prefix %q\n' "$prefix"
fi

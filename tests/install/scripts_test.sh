#!/usr/bin/env bash
# The scripts in scripts/, run without a built project. install.sh installs
# from a small stand-in build folder, through the project's own
# cmake/NimbInstallLayout.cmake, into scratch homes and prefixes and removes
# again; every script's options are tried with stub tools first on PATH that
# note each call, so a script that goes on to build or to install packages
# when it should not is caught at its first step.
# Prints a row per case and exits non-zero when any fails.
set -uo pipefail

source_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scripts="$source_dir/scripts"
real_cmake="$(command -v cmake)" || { echo "scripts_test.sh: cmake is needed" >&2; exit 1; }

scratch="$(mktemp -d)"
trap 'rm -rf -- "$scratch"' EXIT
calls="$scratch/calls"

# Tools a script reaches for to build, test, package or install packages:
# each notes its call and fails.
stubs="$scratch/stubs"
mkdir -p "$stubs"
for tool in cmake ctest cpack make ninja clang clang++ apt-get dpkg-query sudo runuser xvfb-run dpkg-deb lintian; do
    printf '#!/bin/sh\necho "%s $*" >> "%s"\nexit 97\n' "$tool" "$calls" > "$stubs/$tool"
    chmod +x "$stubs/$tool"
done

# For install.sh under root: the build and the switch of user are noted and
# succeed without doing anything, cmake --install is the real one, and where
# the test itself does not run as root, id says it does.
root_stubs="$scratch/root-stubs"
mkdir -p "$root_stubs"
for tool in dpkg-query apt-get; do cp "$stubs/$tool" "$root_stubs/"; done
for tool in runuser sudo; do
    printf '#!/bin/sh\necho "%s $*" >> "%s"\n' "$tool" "$calls" > "$root_stubs/$tool"
done
cat > "$root_stubs/cmake" <<EOF
#!/bin/sh
[ "\$1" = --install ] && exec "$real_cmake" "\$@"
echo "cmake \$*" >> "$calls"
EOF
if [ "$(id -u)" -ne 0 ]; then
    printf '#!/bin/sh\n[ "$*" = -u ] && { echo 0; exit 0; }\nexec %q "$@"\n' "$(command -v id)" > "$root_stubs/id"
fi
chmod +x "$root_stubs"/*

# A build folder as cmake --install sees one: stand-in artefacts handed to the
# project's layout script, and install_manifest.txt written as a generated
# cmake_install.cmake writes it.
make_build() {
    local build="$1" art="$1/artefacts" size
    mkdir -p "$art/Nimb Reverb.vst3/Contents/x86_64-linux" "$art/Nimb Reverb.vst3/Contents/Resources" \
        "$art/Nimb Reverb.lv2" "$build/install-assets/icons"
    echo vst3 > "$art/Nimb Reverb.vst3/Contents/x86_64-linux/Nimb Reverb.so"
    echo '{}' > "$art/Nimb Reverb.vst3/Contents/Resources/moduleinfo.json"
    echo manifest > "$art/Nimb Reverb.lv2/manifest.ttl"
    echo dsp > "$art/Nimb Reverb.lv2/dsp.ttl"
    echo lv2 > "$art/Nimb Reverb.lv2/Nimb Reverb.so"
    echo clap > "$art/Nimb Reverb.clap"
    printf '#!/bin/sh\n' > "$art/Nimb Reverb"
    for size in 32 48 64 128 256; do echo "$size" > "$build/install-assets/icons/$size.png"; done
    for asset in nimb-reverb.1.gz factory-presets.md changelog.gz; do echo "$asset" > "$build/install-assets/$asset"; done
    : > "$build/CMakeCache.txt"
    cat > "$build/cmake_install.cmake" <<EOF
if(NOT DEFINED CMAKE_INSTALL_PREFIX)
  set(CMAKE_INSTALL_PREFIX "/usr/local")
endif()
set(NIMB_INSTALL_VST3 [=[$art/Nimb Reverb.vst3]=])
set(NIMB_INSTALL_LV2 [=[$art/Nimb Reverb.lv2]=])
set(NIMB_INSTALL_CLAP [=[$art/Nimb Reverb.clap]=])
set(NIMB_INSTALL_STANDALONE [=[$art/Nimb Reverb]=])
set(NIMB_INSTALL_ASSETS [=[$build/install-assets]=])
set(NIMB_ICON_SIZES "32;48;64;128;256")
set(NIMB_PACKAGE_NAME "nimb-reverb")
set(NIMB_SOURCE_DIR [=[$source_dir]=])
set(NIMB_STRIP "")
include([=[$source_dir/cmake/NimbInstallLayout.cmake]=])
string(REPLACE ";" "\n" manifest "\${CMAKE_INSTALL_MANIFEST_FILES}")
file(WRITE [=[$build/install_manifest.txt]=] "\${manifest}")
EOF
}

build="$scratch/build"
make_build "$build"

# Their output goes to the case's log, beside its folder.
installs() { HOME="$1" bash "$scripts/install.sh" --no-build --build-dir "$build" --prefix "$2" >> "$case_log" 2>&1; }
uninstalls() { HOME="$1" bash "$scripts/install.sh" --uninstall --prefix "$2" >> "$case_log" 2>&1; }
listing() { (cd "$1" && find . -printf '%y %p\n' | LC_ALL=C sort); }
fail() { echo "$*"; return 1; }
same_listing() {
    local difference
    difference="$(diff <(echo "$2") <(listing "$1"))" && return 0
    echo "$difference" | head -n 12
    fail "$1 is not as it was before the install"
}
plugin_in() { echo "$1/Nimb Reverb.vst3/Contents/x86_64-linux/Nimb Reverb.so"; }

# Each case runs in a folder of its own, given as $1.

user_round_trip() {
    local home="$1/home"
    mkdir -p "$home/.vst3" "$home/.lv2" "$home/.local/share/doc/other"
    echo mine > "$home/.local/share/doc/other/README"
    local before; before="$(listing "$home")"
    installs "$home" "$home/.local" || fail "install failed" || return
    [ -f "$(plugin_in "$home/.vst3")" ] && [ -x "$home/.local/bin/nimb-reverb" ] || fail "not installed where hosts look" || return
    uninstalls "$home" "$home/.local" || fail "uninstall failed" || return
    same_listing "$home" "$before"
}

prefix_reinstall_round_trip() {
    local prefix="$1/nimb prefix"
    local before; before="$(listing "$1")"
    installs "$1/home" "$prefix" && installs "$1/home" "$prefix" || fail "install failed" || return
    [ -f "$(plugin_in "$prefix/lib/vst3")" ] || fail "not installed under the prefix" || return
    uninstalls "$1/home" "$prefix" || fail "uninstall failed" || return
    same_listing "$1" "$before"
}

# cmake --install with no prefix (CMake's /usr/local), under DESTDIR: the CLAP
# where CLAP hosts look system-wide, /usr/lib/clap, the rest under
# /usr/local as before.
default_prefix_clap() {
    local root="$1/root"
    HOME="$1/home" DESTDIR="$root" "$real_cmake" --install "$build" >> "$case_log" 2>&1 || fail "install failed" || return
    [ -f "$root/usr/lib/clap/Nimb Reverb.clap" ] || fail "the CLAP is not in /usr/lib/clap: $(cd "$root" && find . -name '*.clap')" || return
    [ ! -e "$root/usr/local/lib/clap" ] || fail "a CLAP folder under /usr/local" || return
    [ -f "$(plugin_in "$root/usr/local/lib/vst3")" ] || fail "the VST3 is not under /usr/local"
}

# One of our folders swapped, after the install, for a link to the user's own
# folder holding files of the same names: they must outlive the removal.
linked_folder() {
    local home="$1/home" folder="$1/home/$2" mine="$1/mine"
    mkdir -p "$home"
    installs "$home" "$home/.local" || fail "install failed" || return
    mv "$folder" "$mine" && ln -s "$mine" "$folder"
    local before; before="$(listing "$mine")"
    uninstalls "$home" "$home/.local" || fail "uninstall failed" || return
    same_listing "$mine" "$before" || return
    [ ! -e "$home/.local/bin/nimb-reverb" ] || fail "the rest was not removed"
}
linked_bundle() { linked_folder "$1" ".vst3/Nimb Reverb.vst3"; }
linked_doc_folder() { linked_folder "$1" ".local/share/doc/nimb-reverb"; }

# A record in the plain list of earlier installs, naming the installed files
# and two of the user's: one through '..', one outside every install folder.
plain_record_outside_lines() {
    local home="$1/home" record="$1/home/.local/share/nimb-reverb/installed-files"
    mkdir -p "$home"
    installs "$home" "$home/.local" || fail "install failed" || return
    echo mine > "$home/victim"
    echo mine > "$1/outside"
    {
        find "$home/.vst3" "$home/.lv2" "$home/.clap" "$home/.local" -type f ! -path "$record"
        echo "$home/.local/../victim"
        echo "$1/outside"
        echo "$record"
    } > "$1/list"
    cp "$1/list" "$record"
    uninstalls "$home" "$home/.local" || fail "uninstall failed" || return
    [ -f "$home/victim" ] || fail "removed $home/.local/../victim" || return
    [ -f "$1/outside" ] || fail "removed $1/outside" || return
    [ ! -e "$(plugin_in "$home/.vst3")" ] || fail "the listed plug-in was not removed"
}

# The same two in the record format with identities, each matching its file:
# a path outside the install's folders is refused whatever it matches.
record_outside_entries() {
    local home="$1/home" record="$1/home/.local/share/nimb-reverb/installed-files" victim sum
    mkdir -p "$home"
    installs "$home" "$home/.local" || fail "install failed" || return
    echo mine > "$home/victim"
    echo mine > "$1/outside"
    for victim in "$home/.local/../victim" "$1/outside"; do
        sum="$(sha256sum < "$victim")"
        printf 'f\0%s\0%s\0%s\0' "$(stat -c %d:%i "$victim")" "${sum%% *}" "$victim" >> "$record"
    done
    uninstalls "$home" "$home/.local" || fail "uninstall failed" || return
    [ -f "$home/victim" ] || fail "removed $home/.local/../victim" || return
    [ -f "$1/outside" ] || fail "removed $1/outside"
}

# The text before the newline names a file of the user's, which a record split
# at the newline would take for one of ours.
home_with_newline() {
    local home="$1/user"$'\n'"home"
    mkdir -p "$home"
    echo mine > "$1/user"
    local before; before="$(listing "$1")"
    installs "$home" "$home/.local" || fail "install failed" || return
    [ -f "$(plugin_in "$home/.vst3")" ] || fail "not installed" || return
    uninstalls "$home" "$home/.local" || fail "uninstall failed" || return
    same_listing "$1" "$before"
}

home_named_like_a_bundle() {
    local home="$1/me.vst3"
    mkdir -p "$home"
    local before; before="$(listing "$1")"
    installs "$home" "$home/.local" || fail "install failed" || return
    uninstalls "$home" "$home/.local" || fail "uninstall failed" || return
    same_listing "$1" "$before"
}

# install.sh under root, with a build to do: who runs it. $2 is SUDO_USER (or
# "-" for none), $3 the user the build must run as (or "-": refused).
build_under_root() {
    local sudo_user="$2" expected="$3" builds="$1/build" status
    local -a environment=(env -u SUDO_USER)
    [ "$sudo_user" = - ] || environment+=("SUDO_USER=$sudo_user")
    if [ "$expected" = - ]; then
        builds="/nonexistent-nimb-$$/build"
    else
        make_build "$builds"
        if [ "$expected" = owner ]; then
            expected="$(id -nu)"
            if [ "$(id -u)" -eq 0 ]; then chown -R nobody "$builds"; expected=nobody; fi
        fi
    fi
    : > "$calls"
    "${environment[@]}" HOME="$1/home" PATH="$root_stubs:$PATH" \
        bash "$scripts/install.sh" --build-dir "$builds" --prefix "$1/prefix" > "$1/out" 2> "$1/err"
    status=$?
    if [ "$expected" = - ]; then
        [ "$status" -ne 0 ] || fail "went ahead" || return
        grep -q 'scripts/setup.sh' "$1/err" && grep -q -- '--no-build' "$1/err" || fail "no word of scripts/setup.sh and --no-build: $(cat "$1/err")" || return
        [ ! -s "$calls" ] || fail "ran: $(cat "$calls")"
        return
    fi
    [ "$status" -eq 0 ] || fail "failed: $(cat "$1/err")" || return
    grep -Eq "^(runuser|sudo) -u $expected -- cmake --build " "$calls" || fail "did not build as $expected: $(cat "$calls")" || return
    ! grep -q '^cmake --build' "$calls" || fail "built as root"
}
build_as_sudo_user() { build_under_root "$1" nobody nobody; }
build_as_folder_owner() { build_under_root "$1" - owner; }
build_refused_for_root() { build_under_root "$1" - -; }

install_cases=(
    "user_round_trip|per-user install + uninstall: home as before (own ~/.vst3, ~/.lv2 kept)"
    "prefix_reinstall_round_trip|prefix with a space, installed twice + uninstall: nothing left"
    "default_prefix_clap|no prefix (/usr/local): the CLAP in /usr/lib/clap, the rest under /usr/local"
    "linked_bundle|bundle folder swapped for a link: the user's files behind it kept"
    "linked_doc_folder|doc folder swapped for a link: the user's files behind it kept"
    "plain_record_outside_lines|plain-list record: '..' line and outside path not followed"
    "record_outside_entries|record entries outside the folders, identity matching: refused"
    "home_with_newline|HOME holding a newline: all removed, the user's file kept"
    "home_named_like_a_bundle|HOME ending in .vst3: kept, nothing left"
    "build_as_sudo_user|root via sudo: builds as SUDO_USER"
    "build_as_folder_owner|root, build folder of another user: builds as its owner"
    "build_refused_for_root|root, no user to build as: refuses, points to setup.sh and --no-build"
)

# Options of every script: usage or refusal, and nothing started either way.
script_names=(bench build-windows demo docs-pictures fuzz install package report sanitize setup test test-windows validate)

help_prints_usage() {
    local script="$scripts/$2.sh" option line
    for option in --help -h; do
        : > "$calls"
        PATH="$stubs:$PATH" bash "$script" "$option" > "$1/out" 2> "$1/err" || fail "$option: exit status $?" || return
        grep -q "scripts/$2.sh" "$1/out" || fail "$option: no usage line" || return
        [ ! -s "$1/err" ] || fail "$option: wrote to stderr: $(cat "$1/err")" || return
        [ ! -s "$calls" ] || fail "$option: ran: $(cat "$calls")" || return
        # Every line comes from the script's opening comment, and no code with it.
        while IFS= read -r line; do
            if [ -n "$line" ]; then grep -qxF "# $line" "$script"; else grep -qx '#' "$script"; fi \
                || fail "$option: printed a line that is not in the opening comment: $line" || return
        done < "$1/out"
    done
}

unknown_option_refused() {
    local status
    : > "$calls"
    PATH="$stubs:$PATH" bash "$scripts/$2.sh" --no-such-option > "$1/out" 2> "$1/err"
    status=$?
    [ "$status" -eq 2 ] || fail "exit status $status, not 2" || return
    [ "$(wc -l < "$1/err")" -eq 1 ] || fail "stderr is not one line: $(cat "$1/err")" || return
    [ ! -s "$calls" ] || fail "ran: $(cat "$calls")"
}

# Arguments a script takes still get it to its work, where the first stub stops it.
# '@' in them stands for the case's folder.
accepted_arguments() {
    local dir="$1" script="$2" status
    shift 2
    : > "$calls"
    PATH="$stubs:$PATH" bash "$scripts/$script.sh" "${@/#@/$dir}" > /dev/null 2>&1
    status=$?
    [ "$status" -ne 2 ] || fail "refused its own arguments" || return
    [ -s "$calls" ] || fail "did not start"
}
accepted_cases=(
    "fuzz 5"
    "setup @/build-debug Debug"
    "setup --install-only"
    "sanitize thread --engine-only"
    "bench --benchmark_filter=Hall --benchmark_repetitions=1"
    "report @/report --tail-quality --threads 2"
    "package --build-dir @ --no-build --no-lintian"
    "build-windows --tests @/build-windows"
)

failures=0
total=0
run_case() {
    local name="$1" description="$2" dir
    shift 2
    total=$((total + 1))
    dir="$scratch/case-$total"
    case_log="$dir.log"
    mkdir -p "$dir"
    : > "$case_log"
    if "$name" "$dir" "$@" > "$dir.why" 2>&1; then
        printf '%-84s PASS\n' "$description"
    else
        printf '%-84s FAIL\n' "$description"
        { cat "$dir.why"; [ ! -s "$case_log" ] || { echo "(its output ended:)"; tail -n 5 "$case_log"; }; } | sed 's/^/    /'
        failures=$((failures + 1))
    fi
}

printf '%-84s %s\n' "case" "result"
for entry in "${install_cases[@]}"; do
    run_case "${entry%%|*}" "${entry#*|}"
done
for name in "${script_names[@]}"; do
    run_case help_prints_usage "$name.sh --help, -h: its usage, exit 0, nothing started" "$name"
done
for name in "${script_names[@]}"; do
    run_case unknown_option_refused "$name.sh --no-such-option: exit 2, one line on stderr, nothing started" "$name"
done
for entry in "${accepted_cases[@]}"; do
    read -r -a words <<< "$entry"
    run_case accepted_arguments "${words[0]}.sh ${words[*]:1}: taken, goes on to its work" "${words[@]}"
done

echo
if ((failures)); then
    echo "$failures of $total cases failed"
    exit 1
fi
echo "all $total cases passed"

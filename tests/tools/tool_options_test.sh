#!/usr/bin/env bash
# Every tool answers --help with its usage and exit 0, and refuses an option
# it does not take with exit 2, without writing anything: a tool that took
# its first argument for an output folder once made a folder named --help
# full of pictures. Every tool and the application answer --version with
# their name and the build's version alone. The application answers --help
# and --version without a display (it used to open its window for both).
#
#   tool_options_test.sh VERSION APPLICATION TOOL...
set -uo pipefail

version="$1"
application="$2"
shift 2

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0

check() { # name, what happened, wanted
    if [ "$2" = "$3" ]; then
        printf '%-60s PASS\n' "$1"
    else
        printf '%-60s FAIL (%s, wanted %s)\n' "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

# Runs a program with one option in a folder of its own: its exit code.
run() { # program, option, folder
    mkdir -p "$3"
    ( cd "$3" && timeout 60 "$1" "$2" > out.txt 2> err.txt )
}

for tool in "$@"; do
    name="$(basename "$tool")"
    work="$scratch/$name--version"
    run "$tool" --version "$work"
    check "$name --version: exit code" "$?" 0
    check "$name --version: says its name and version" "$(cat "$work/out.txt")" "$name $version"
    check "$name --version: writes nothing" "$(find "$work" -mindepth 1 ! -name out.txt ! -name err.txt | wc -l)" "0"
    for case in "--help:0" "-h:0" "--no-such-option:2"; do
        option="${case%%:*}"
        wanted="${case##*:}"
        work="$scratch/$name$option"
        run "$tool" "$option" "$work"
        check "$name $option: exit code" "$?" "$wanted"
        if [ "$wanted" = 0 ]; then
            check "$name $option: prints its usage" "$(grep -c -i usage "$work/out.txt")" "1"
        else
            check "$name $option: says why on stderr" "$(grep -c -- "$option" "$work/err.txt")" "1"
        fi
        check "$name $option: writes nothing" "$(find "$work" -mindepth 1 ! -name out.txt ! -name err.txt | wc -l)" "0"
    done
done

for option in --version --help; do
    work="$scratch/application$option"
    ( unset DISPLAY WAYLAND_DISPLAY; run "$application" "$option" "$work" )
    check "application $option: exit code" "$?" 0
done
check "application --version: says its name and version" "$(cat "$scratch/application--version/out.txt")" "Nimb Reverb $version"
check "application --help: prints its usage" "$(grep -c -i usage "$scratch/application--help/out.txt")" "1"

[ "$failures" -eq 0 ] && echo "all cases passed" || echo "$failures cases failed"
exit $((failures > 0))

#!/usr/bin/env bash
# Every tool answers --help with its usage and exit 0, and refuses an option
# it does not take with exit 2, without writing anything: a tool that took
# its first argument for an output folder once made a folder named --help
# full of pictures.
#
#   tool_options_test.sh TOOL...
set -uo pipefail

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

for tool in "$@"; do
    name="$(basename "$tool")"
    for case in "--help:0" "-h:0" "--no-such-option:2"; do
        option="${case%%:*}"
        wanted="${case##*:}"
        work="$scratch/$name$option"
        mkdir -p "$work"
        ( cd "$work" && timeout 60 "$tool" "$option" > out.txt 2> err.txt )
        code=$?
        check "$name $option: exit code" "$code" "$wanted"
        if [ "$wanted" = 0 ]; then
            check "$name $option: prints its usage" "$(grep -c -i usage "$work/out.txt")" "1"
        else
            check "$name $option: says why on stderr" "$(grep -c -- "$option" "$work/err.txt")" "1"
        fi
        check "$name $option: writes nothing" "$(find "$work" -mindepth 1 ! -name out.txt ! -name err.txt | wc -l)" "0"
    done
done

[ "$failures" -eq 0 ] && echo "all cases passed" || echo "$failures cases failed"
exit $((failures > 0))

#!/usr/bin/env bash
# Sets everything up, builds Release and renders the dry demo phrase through
# every space into out/. Usage: scripts/demo.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; }
if (($#)); then
    case "$1" in
        -h|--help) usage; exit 0 ;;
        -*) echo "demo.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
        *) echo "demo.sh: takes no arguments, not $1 (see --help)" >&2; exit 2 ;;
    esac
fi
build_dir="$here/build"
out_dir="$here/out"

"$here/scripts/setup.sh" "$build_dir" Release

mkdir -p "$out_dir"
"$build_dir/tools/nimb-demo-signal" "$out_dir/demo-dry.wav" 48000 > /dev/null

spaces=(Hall Chamber Plate Room Ambience Cathedral Nonlin Nimb)
for space in "${spaces[@]}"; do
    name="$(echo "$space" | tr '[:upper:]' '[:lower:]')"
    "$build_dir/tools/nimb-render" "$out_dir/demo-dry.wav" "$out_dir/demo-$name.wav" \
        --set "space=$space" --set mix=35 > /dev/null
done

echo "Dry demo phrase: $out_dir/demo-dry.wav"
echo "Rendered through each space:"
for space in "${spaces[@]}"; do
    echo "  $out_dir/demo-$(echo "$space" | tr '[:upper:]' '[:lower:]').wav"
done

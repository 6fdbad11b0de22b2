#!/usr/bin/env bash
# Draws every picture in docs/ (the ones the README and the manual show) from
# the real editor, with editor-snapshot and light-field-snapshot, and puts
# them in place; with --check it draws them and compares instead, and fails
# when a picture in docs/ no longer matches what the editor draws now.
#
# Each picture in docs/ is a tool's @1x file of the same name: docs/NAME.png
# is NAME@1x.png from editor-snapshot or light-field-snapshot. To show a new
# picture, copy that file into docs/ once; this command keeps it current.
#
#   scripts/docs-pictures.sh [--check] [--build-dir DIR] [--no-build]
#
#   --check          compare instead of replacing; exit 1 when a picture differs
#   --build-dir DIR  the project's build folder (default: build)
#   --no-build       use the tools as they are built
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="$here/build"
build=true
check=false

usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "${BASH_SOURCE[0]}"; }
refuse() { echo "docs-pictures.sh: $1 (see --help)" >&2; exit 2; }

while (($#)); do
    case "$1" in
        --check) check=true ;;
        --build-dir) [ -n "${2:-}" ] || refuse "--build-dir needs a folder"; build_dir="$2"; shift ;;
        --build-dir=?*) build_dir="${1#--build-dir=}" ;;
        --no-build) build=false ;;
        -h|--help) usage; exit 0 ;;
        -*) refuse "unknown option $1" ;;
        *) refuse "unexpected argument $1" ;;
    esac
    shift
done

if $build; then
    cmake --build "$build_dir" --target editor-snapshot light-field-snapshot --parallel "$(nproc 2>/dev/null || echo 2)"
fi

drawn="$(mktemp -d)"
trap 'rm -rf -- "$drawn"' EXIT
for tool in editor-snapshot light-field-snapshot; do
    "$build_dir/tools/$tool" "$drawn/$tool" > "$drawn/$tool.log" 2>&1 \
        || { cat "$drawn/$tool.log"; echo "docs-pictures.sh: $tool failed" >&2; exit 1; }
done

# How far a picture may stray from a fresh drawing: the share of its pixels
# whose colour differs by more than the fuzz. Drawing the same editor twice
# gives the same pixels; a changed text or control moves far more than this.
fuzz=6%
most_pixels_differing=0.001

differing=0
for picture in "$here"/docs/*.png; do
    name="$(basename "$picture" .png)"
    fresh="$(ls "$drawn"/*/"$name@1x.png" 2>/dev/null | head -n 1)"
    [ -n "$fresh" ] || { echo "docs/$name.png: neither tool draws $name@1x.png" >&2; exit 1; }

    if ! $check; then
        cp "$fresh" "$picture"
        echo "docs/$name.png"
        continue
    fi

    if [ "$(identify -format '%wx%h' "$picture")" != "$(identify -format '%wx%h' "$fresh")" ]; then
        echo "docs/$name.png: $(identify -format '%wx%h' "$picture"), drawn now at $(identify -format '%wx%h' "$fresh")"
        differing=$((differing + 1))
        continue
    fi
    pixels="$(identify -format '%[fx:w*h]' "$picture")"
    changed="$(compare -metric AE -fuzz "$fuzz" "$picture" "$fresh" null: 2>&1 || true)"
    share="$(awk -v c="$changed" -v p="$pixels" 'BEGIN { printf "%.5f", c / p }')"
    if awk -v s="$share" -v m="$most_pixels_differing" 'BEGIN { exit !(s > m) }'; then
        echo "docs/$name.png: differs from the editor in $changed of $pixels pixels ($share); scripts/docs-pictures.sh redraws it"
        differing=$((differing + 1))
    else
        echo "docs/$name.png: as drawn ($changed of $pixels pixels differ)"
    fi
done

((differing == 0)) || exit 1

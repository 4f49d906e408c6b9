#!/usr/bin/env bash
# --help and --version answer in every mode: with --import and --export-web too, whose own
# words they are not, they print what they print alone and end with status 0.
# Usage: help_in_every_mode.sh KEMU
set -euo pipefail
kemu=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
help=$("$kemu" --help)
version=$("$kemu" --version)
for mode in "--import" "--import picture.png out.pcx" "--export-web" "--export-web out show.kem"; do
  # shellcheck disable=SC2086  # the mode's words are split on purpose
  [ "$("$kemu" $mode --help)" = "$help" ] || { echo "FAIL: $mode --help" >&2; exit 1; }
  # shellcheck disable=SC2086
  [ "$("$kemu" $mode --version)" = "$version" ] || { echo "FAIL: $mode --version" >&2; exit 1; }
done
[ ! -e out.pcx ] && [ ! -e out ] || { echo "FAIL: a mode ran although --help was asked" >&2; exit 1; }
echo "help and version answer in every mode"

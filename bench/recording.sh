#!/usr/bin/env bash
# Times the recordings on the virtual clock and reports their sizes: the bundled tour to
# each format (and with no recording, for comparison), and a one-minute show with a new
# picture about every second to .mp4 at the default size, which should take under a second.
#   bench/recording.sh [--runs N] [KEMU]
# KEMU defaults to build/kemu; zorva is taken from its directory. Times are medians of N
# runs (default 5) of the wall clock; "user" is the processor time of the median run.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
kemu=build/kemu
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift ;;
    -h|--help) sed -n '2,6p' "$0"; exit 0 ;;
    *) kemu=$1 ;;
  esac
  shift
done
[ -x "$kemu" ] || { echo "no kemu binary at $kemu (build it first)" >&2; exit 2; }
kemu=$(realpath "$kemu")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r examples/tour "$work/tour"
cp bench/programs/minute_show.kem "$work/"

# Runs kemu N times in DIR with the options given; prints the median wall and user seconds.
median_run() {
  local directory=$1; shift
  local lines=()
  for _ in $(seq "$runs"); do
    rm -f "$directory/tour.val"
    lines+=("$(cd "$directory" && PATH="$(dirname "$kemu"):$PATH" /usr/bin/time -f '%e %U' \
      "$kemu" --headless --clock=virtual --console=off "$@" 2>&1 >/dev/null | tail -1)")
  done
  printf '%s\n' "${lines[@]}" | sort -n | awk -v n="$runs" 'NR == int((n + 1) / 2)'
}

size_of() { [ -e "$1" ] && stat -c %s "$1" || echo -; }

duration_of() {
  [ -e "$1" ] && ffprobe -v error -show_entries format=duration -of csv=p=0 "$1" || echo -
}

printf '%-22s %7s %7s %10s %9s\n' recording wall_s user_s bytes length_s
for format in none gif mp4 webm mkv; do
  options=(--max-time=600)
  [ "$format" != none ] && options+=("--record=$work/tour.$format")
  read -r wall user < <(median_run "$work/tour" "${options[@]}" tour.kem)
  printf '%-22s %7s %7s %10s %9s\n' "tour $format" "$wall" "$user" \
    "$(size_of "$work/tour.$format")" "$(duration_of "$work/tour.$format")"
done
read -r wall user < <(median_run "$work" --record="$work/minute.mp4" minute_show.kem)
printf '%-22s %7s %7s %10s %9s\n' "minute show mp4" "$wall" "$user" \
  "$(size_of "$work/minute.mp4")" "$(duration_of "$work/minute.mp4")"

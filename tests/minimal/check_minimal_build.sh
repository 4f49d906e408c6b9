#!/usr/bin/env bash
# A kemu built without the media libraries: a script runs headless, PBM and PCX screenshots
# are written, a PNG screenshot and a recording are refused with exit status 2, the built-in
# reader loads its data, and the program needs none of SDL2, libpng, giflib, FreeType or
# FFmpeg's libraries.
set -u
kemu=$1
work=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
printf 'box 0,0,10,10,on\n' >shot.kem
printf 'defm 2\nchild zorva data.txt\nfor i=0 to 1\na=z(i+1)\ndebug a\nnext i\n' >reader.kem
printf '7 -8\n' >data.txt
run() { "$kemu" --headless --clock=virtual --console=off "$@"; }

run --screenshot=shot.pbm shot.kem 2>/dev/null || fail "the PBM run ended with $?"
[ "$(head -c 11 shot.pbm)" = "$(printf 'P4\n640 200\n')" ] || fail "shot.pbm is no 640 x 200 PBM"
run --screenshot=shot.pcx shot.kem 2>/dev/null || fail "the PCX run ended with $?"
[ "$(head -c 1 shot.pcx | od -An -tx1 | tr -d ' ')" = "0a" ] || fail "shot.pcx is no PCX"

refused() {
  local expected=$1; shift
  local message status
  message=$(run "$@" shot.kem 2>&1 >/dev/null)
  status=$?
  [ "$status" -eq 2 ] || fail "$* ended with $status, not 2"
  [ "$message" = "$expected" ] || fail "$* said '$message'"
}
refused "kemu: --screenshot: kemu is built without PNG; take .pbm or .pcx, not 'shot.png' (see kemu --help)" \
  --screenshot=shot.png
refused "kemu: --record: kemu is built without recordings (see kemu --help)" --record=show.gif
refused "kemu: --record: kemu is built without recordings (see kemu --help)" --record=show.mp4
[ ! -e shot.png ] && [ ! -e show.gif ] || fail "a refused output was written"

console=$(run --console=sjis --built-in-programs reader.kem 2>/dev/null)
case "$console" in
  *"a=7"*"a=-8"*) ;;
  *) fail "the built-in reader did not load the data: $console" ;;
esac

needed=$(readelf -d "$kemu" | grep NEEDED)
if grep -qiE 'sdl|png|gif|freetype|libav|swscale|swresample' <<<"$needed"; then
  fail "kemu needs a media library: $needed"
fi

[ $failures -eq 0 ] && echo "the minimal build runs headless and refuses what it lacks"
exit $((failures > 0))

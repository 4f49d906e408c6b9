#!/usr/bin/env bash
# The package kemu installed without kemu-video: a video recording is refused before anything
# runs, with status 2 and a message that names what to install; a GIF recording, which needs
# no module, still works.
# Usage: video_without_module.sh KEMU WORK_DIR
set -u
kemu=$(realpath "$1") work=$2
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
module_dir=$(realpath -m "$(dirname "$kemu")/../lib/kemu")
failed=0
fail() { echo "video without module: $*"; failed=1; }

cd "$work"
printf 'cls\nbox 10,10,629,189\nwait 100\n' >show.kem
for extension in mp4 webm mkv; do
  "$kemu" --no-config --headless --clock=virtual --record="show.$extension" show.kem \
    >stdout.txt 2>stderr.txt
  status=$?
  expected="kemu: --record cannot make the video 'show.$extension': video needs FFmpeg's libraries (kemu-video.so is not installed: install the package kemu-video, or put a build's kemu-video.so in $module_dir) (see kemu --help)"
  [ "$status" -eq 2 ] || fail ".$extension ended with status $status, not 2"
  [ "$(cat stderr.txt)" = "$expected" ] || fail ".$extension said: $(cat stderr.txt)"
  [ -s stdout.txt ] && fail ".$extension ran the script: $(head -c 200 stdout.txt)"
  [ -e "show.$extension" ] && fail "show.$extension was made"
done

"$kemu" --no-config --headless --clock=virtual --console=off --record=show.gif show.kem \
  >/dev/null 2>stderr.txt || fail "the GIF recording ended with status $?: $(cat stderr.txt)"
[ "$(head -c 6 show.gif 2>/dev/null)" = GIF89a ] || fail "show.gif is no GIF"
[ "$failed" -eq 0 ] && echo "video without module: refused with the message, GIF recorded"
exit "$failed"

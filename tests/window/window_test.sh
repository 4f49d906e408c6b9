#!/usr/bin/env bash
# The window backend in a real X server (Xvfb): the picture the window shows against the
# program's own screenshot, keys typed through the X server, F12, and closing the window.
# Usage: window_test.sh KEMU CLOSE_WINDOW WORK_DIRECTORY
set -euo pipefail
if [ -z "${KEMU_UNDER_XVFB:-}" ]; then
  KEMU_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi
kemu=$1
close_window=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The id of kemu's window, once it is mapped.
window_of_kemu() {
  timeout 10 xdotool search --sync --onlyvisible --name '^KEMU$' | head -n 1
}

# Waits for kemu (pid $1, a child of this shell) to end; sets kemu_status.
await_kemu() {
  kemu_status=0
  timeout 10 tail --pid="$1" -f /dev/null || fail "kemu did not end"
  wait "$1" || kemu_status=$?
}

# Runs a command every tenth of a second until it succeeds, for at most 10 seconds: the
# window and the files appear when kemu gets round to them, later on a busy machine.
eventually() {
  local tries=100
  until "$@"; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# The number of pixels in which two pictures differ.
differing_pixels() {
  compare -metric AE "$1" "$2" null: 2>&1 || true
}

echo "== the window shows the screen, F12 saves it, typed keys reach the script"
printf 'line 0,0,639,199\r\nbox 10,10,100,50\r\npset 320,100\r\ndebug b\r\npause\r\ndebug a\r\n' \
  > draw.kem
"$kemu" --scale=2 --aspect=square --palette=white --console=off --console-log=draw.log \
  draw.kem 2> draw.err &
kemu_pid=$!
window=$(window_of_kemu) || fail "no window appeared"
eventually grep -q "b=0" draw.log || fail "the script did not draw"
xdotool windowfocus --sync "$window" key F12
eventually grep -q "saved the screen as kemu-1.png" draw.err || fail "F12 did not name its file"
[ -f kemu-1.png ] || fail "F12 saved no kemu-1.png"
convert kemu-1.png -scale 200% expected.png
window_shows_the_screen() {
  import -window "$window" capture.png &&
    [ "$(differing_pixels capture.png expected.png)" = 0 ]
}
eventually window_shows_the_screen || fail "the window differs from the screen"
[ "$(identify -format '%wx%h' capture.png)" = 1280x400 ] || fail "the window is not 1280x400"
[ "$(identify -format '%x %y' kemu-1.png)" = "6 5" ] || fail "the PNG records no LCD pixel aspect"
xdotool key x
await_kemu $kemu_pid
[ "$kemu_status" = 0 ] || fail "kemu ended with $kemu_status after the key"
grep -q "a=0" draw.log || fail "the script did not go on after the typed key"

echo "== closing the window is a Ctrl-Break: the script and the program end"
printf ':top\r\nwait 100\r\ngoto top\r\n' > loop.kem
printf 'debug a\r\n' > after.kem
"$kemu" --console=off --console-log=close.log loop.kem after.kem 2> close.err &
kemu_pid=$!
window=$(window_of_kemu) || fail "no window appeared"
"$close_window" "$window"
await_kemu $kemu_pid
[ "$kemu_status" = 0 ] || fail "kemu ended with $kemu_status, not as after a Ctrl-Break"
grep -q "a=0" close.log && fail "a script after the closed window ran"
grep -q "thankyou" close.log || fail "kemu did not say thankyou"
echo "all window cases passed"

#!/usr/bin/env bash
# The window backend in a real X server (Xvfb of its own), bare or under a window manager
# (openbox): the picture the window shows against the program's own screenshot, in a window,
# in full screen and after a resize; keys typed through the X server; F12; the titles; the
# ways the window ends (closed, destroyed, Ctrl+F11, a lost display) and --hold.
# Usage: window_test.sh KEMU CLOSE_WINDOW WORK_DIRECTORY bare|openbox
set -euo pipefail
kemu=$1
close_window=$2
work=$3
manager=$4
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# The screen: 1600 x 1000, so that full screen scales by 2.5 across (not a whole factor).
screen_width=1600
screen_height=1000
# The longest a close, a destroyed window or a lost display may take to end kemu: 0.3 s is
# the promise (kemu takes well under 0.1 s), with room for a busy machine's scheduling.
longest_end_s=0.5

fail() {
  echo "FAIL ($manager): $*" >&2
  # What the X server said, for a failure that comes from it.
  [ ! -s server.err ] || sed 's/^/   X server: /' server.err >&2
  exit 1
}
# A command that fails outside a check ends the test too: it says which.
trap 'fail "line $LINENO: \"$BASH_COMMAND\" failed"' ERR

# One window test at a time on this machine: X servers started side by side can race for
# the same display number, and the last case kills its server. The lock's descriptor is
# kept from every program started here, so none can hold it past the test.
exec 9> "${TMPDIR:-/tmp}/kemu-window-test.lock"
flock 9

server_pid=
manager_pid=
kemu_pid=
# The server is gone before the lock is given up: the next test's server may take the same
# display number, and a client of it must not reach this one's socket while it shuts down.
stop_server() {
  [ -z "$kemu_pid" ] || kill -KILL "$kemu_pid" 2>/dev/null || true
  [ -z "$manager_pid" ] || kill "$manager_pid" 2>/dev/null || true
  [ -n "$server_pid" ] || return 0
  kill "$server_pid" 2>/dev/null || true
  for _ in $(seq 50); do
    kill -0 "$server_pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$server_pid" 2>/dev/null || true
}
trap stop_server EXIT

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

# An X server of this test's own, so that the last case may kill it. It must not reset when
# its last client leaves: a kemu started during a reset finds no display and runs headless.
start_server() {
  Xvfb -displayfd 3 -screen 0 "${screen_width}x${screen_height}x24" -nolisten tcp -noreset \
    3> display.number 2> server.err 9>&- &
  server_pid=$!
  disown "$server_pid"
  eventually test -s display.number || fail "Xvfb did not start: $(cat server.err)"
  DISPLAY=":$(cat display.number)"
  export DISPLAY
}

manager_is_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

start_manager() {
  [ "$manager" = openbox ] || return 0
  openbox > manager.log 2>&1 9>&- &
  manager_pid=$!
  disown "$manager_pid"
  eventually manager_is_running || fail "openbox did not start"
}

# Starts kemu with the given arguments in the background; sets kemu_pid.
start_kemu() {
  "$kemu" "$@" 9>&- &
  kemu_pid=$!
}

# The id of kemu's window, once it is mapped.
window_of_kemu() {
  timeout 10 xdotool search --sync --onlyvisible --name '^KEMU' | head -n 1
}

# Waits for kemu to end (10 seconds at most); sets kemu_status.
await_kemu() {
  (sleep 10 && kill -KILL "$kemu_pid") 2>/dev/null 9>&- &
  local watchdog=$!
  kemu_status=0
  wait "$kemu_pid" || kemu_status=$?
  kill "$watchdog" 2>/dev/null || true
  [ "$kemu_status" != 137 ] || fail "kemu did not end"
}

# Runs the command that ends kemu and checks that kemu is gone within longest_end_s.
ends_kemu_soon() {
  "$@"
  local sent=$EPOCHREALTIME
  await_kemu
  local took_s
  took_s=$(awk -v from="$sent" -v to="$EPOCHREALTIME" 'BEGIN { printf "%.3f", to - from }')
  echo "   kemu ended $took_s s after: $*"
  awk -v took="$took_s" -v most="$longest_end_s" 'BEGIN { exit !(took <= most) }' ||
    fail "kemu took $took_s s to end after $*"
}

title_is() {
  [ "$(xdotool getwindowname "$window" 2>/dev/null)" = "$1" ]
}

# Gives kemu's window the keyboard focus. Focusing a window that is mapped but not yet
# viewable is an X error, so it is tried again for a while.
focus_window() {
  eventually timeout 2 xdotool windowfocus --sync "$window" 2>/dev/null ||
    fail "the window cannot take the focus"
}

kemu_runs() {
  kill -0 "$kemu_pid" 2>/dev/null
}

# The number of pixels in which two pictures differ.
differing_pixels() {
  compare -metric AE "$1" "$2" null: 2>&1 || true
}

# The part of a WIDTH x HEIGHT drawable that the 640 x 200 picture takes when its pixels are
# PIXEL_HEIGHT times as tall as wide: the largest area of its proportions, centred. Prints
# "W H X Y", rounded as the window rounds.
picture_area() {
  awk -v W="$1" -v H="$2" -v a="$3" 'function round(x) { return int(x + 0.5) }
    BEGIN { p = 640 / (200 * a); w = W; h = round(W / p)
            if (h > H) { h = H; w = round(H * p) }
            print w, h, int((W - w) / 2), int((H - h) / 2) }'
}

# The drawable in FILE shows SCREENSHOT scaled into it, letterboxed in white: the picture
# area, sampled at the middle of each screen pixel, is the screenshot, and the bands beside
# it are white.
shows_scaled() {
  local file=$1 screenshot=$2 pixel_height=$3 width height area
  read -r width height < <(identify -format '%w %h' "$file")
  read -r -a area < <(picture_area "$width" "$height" "$pixel_height")
  convert "$file" -crop "${area[0]}x${area[1]}+${area[2]}+${area[3]}" +repage \
    -sample '640x200!' sampled.png
  [ "$(differing_pixels sampled.png "$screenshot")" = 0 ] || return 1
  convert "$file" -fill white -draw \
    "rectangle ${area[2]},${area[3]} $((area[2] + area[0] - 1)),$((area[3] + area[1] - 1))" \
    bands.png
  [ "$(convert bands.png -format '%[fx:minima]' info:)" = 1 ]
}

window_shows_scaled() {
  import -window "$window" capture.png && shows_scaled capture.png "$@"
}

screen_shows_scaled() {
  import -window root capture.png && shows_scaled capture.png "$@"
}

window_size_is() {
  [ "$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')" = "$1" ]
}

start_server
start_manager

# A picture with lines that show any crop or misplaced row; it waits for a key, then says a.
printf 'line 0,0,639,199\r\nline 0,199,639,0\r\nbox 10,10,100,50\r\npset 320,100\r\n' > draw.kem
printf 'box 0,0,639,199\r\ndebug b\r\npause\r\ndebug a\r\n' >> draw.kem
mkdir shots

echo "== the window shows the screen, F12 saves it in --capture-dir, typed keys reach the script"
start_kemu --scale=2 --aspect=square --palette=white --console=off --console-log=draw.log \
  --capture-dir=shots draw.kem 2> draw.err
window=$(window_of_kemu) || fail "no window appeared"
eventually grep -q "b=0" draw.log || fail "the script did not draw"
eventually title_is "KEMU - draw.kem" || fail "the title does not name the script"
focus_window
xdotool key F12
eventually grep -q "saved the screen as kemu-1.png" draw.err || fail "F12 did not name its file"
[ -f shots/kemu-1.png ] || fail "F12 saved no kemu-1.png in the capture directory"
[ "$(identify -format '%x %y' shots/kemu-1.png)" = "6 5" ] || fail "the PNG records no LCD aspect"
convert shots/kemu-1.png -scale 200% expected.png
window_shows_the_screen() {
  import -window "$window" capture.png &&
    [ "$(differing_pixels capture.png expected.png)" = 0 ]
}
eventually window_shows_the_screen || fail "the window differs from the screen"
[ "$(identify -format '%wx%h' capture.png)" = 1280x400 ] || fail "the window is not 1280x400"

echo "== F11 fills the screen with the picture scaled by 2.5, letterboxed; F11 again goes back"
xdotool key F11
eventually screen_shows_scaled shots/kemu-1.png 1 || fail "full screen does not show the picture"
eventually window_size_is "${screen_width}x${screen_height}" || fail "the window is not full screen"
xdotool key F11
eventually window_size_is 1280x400 || fail "the window did not come back to its size"
eventually window_shows_the_screen || fail "the window differs from the screen after F11"

echo "== after a resize the picture is the largest of the screen's proportions that fits"
xdotool windowsize "$window" 1001 700
eventually window_size_is 1001x700 || fail "the window was not resized"
eventually window_shows_scaled shots/kemu-1.png 1 || fail "the resized window crops the picture"
xdotool key x
await_kemu
[ "$kemu_status" = 0 ] || fail "kemu ended with $kemu_status after the key"
grep -q "a=0" draw.log || fail "the script did not go on after the typed key"

printf ':top\r\nwait 100\r\ngoto top\r\n' > loop.kem
printf ':top\r\ngoto top\r\n' > spin.kem
printf 'debug a\r\n' > after.kem
# kemu ended as after a Ctrl-Break that stayed raised: the second script never ran.
ended_as_after_a_break() {
  [ "$kemu_status" = 0 ] || fail "$1: kemu ended with $kemu_status, not as after a Ctrl-Break"
  grep -q "a=0" "$1.log" && fail "$1: a script after the break ran"
  grep -q "thankyou" "$1.log" || fail "$1: kemu did not say thankyou"
}

echo "== --fullscreen starts full screen in the glass colour; Ctrl+F11 is a Ctrl-Break"
# The executor sees the break between two statements: no later script runs, and no hold.
start_kemu --fullscreen --aspect=lcd --hold --console=off --console-log=break.log spin.kem \
  after.kem 2> break.err
window=$(window_of_kemu) || fail "no window appeared"
eventually window_size_is "${screen_width}x${screen_height}" || fail "--fullscreen: not full screen"
glass_shows() {
  import -window root capture.png &&
    [ "$(convert capture.png -format '%[pixel:p{5,5}]' info:)" = "srgb(180,192,156)" ]
}
eventually glass_shows || fail "--fullscreen: the letterbox is not the glass colour"
eventually title_is "KEMU - spin.kem" || fail "the title does not name the script"
focus_window
ends_kemu_soon xdotool key ctrl+F11
ended_as_after_a_break break

echo "== closing the window ends kemu as a Ctrl-Break"
start_kemu --hold --console=off --console-log=close.log loop.kem after.kem 2> close.err
window=$(window_of_kemu) || fail "no window appeared"
eventually title_is "KEMU - loop.kem" || fail "the title does not name the script"
ends_kemu_soon "$close_window" "$window"
ended_as_after_a_break close

echo "== a window destroyed by another client ends kemu as a Ctrl-Break"
start_kemu --console=off --console-log=destroyed.log loop.kem after.kem 2> destroyed.err
window=$(window_of_kemu) || fail "no window appeared"
eventually title_is "KEMU - loop.kem" || fail "the title does not name the script"
ends_kemu_soon xdotool windowclose "$window"
ended_as_after_a_break destroyed
grep -q "X Error" destroyed.err && fail "Xlib reported an error: $(cat destroyed.err)"

echo "== --hold keeps the last screen until a key; modifiers, F11 and F12 do not end it"
printf 'box 20,20,200,100\r\n' > end.kem
start_kemu --hold --console=off --console-log=hold.log end.kem 2> hold.err
window=$(window_of_kemu) || fail "no window appeared"
eventually title_is "KEMU - end.kem - finished (press a key)" || fail "--hold: no finished title"
grep -q "thankyou" hold.log || fail "--hold: the program did not get to its end"
focus_window
xdotool key shift F12
eventually grep -q "saved the screen as kemu-1.png" hold.err || fail "--hold: F12 did not save"
kemu_runs || fail "--hold: Shift or F12 ended the hold"
xdotool key F11
eventually window_size_is "${screen_width}x${screen_height}" || fail "--hold: F11 did nothing"
kemu_runs || fail "--hold: F11 ended the hold"
ends_kemu_soon xdotool key space
[ "$kemu_status" = 0 ] || fail "--hold: kemu ended with $kemu_status after the key"

echo "== --hold after a failed script names the place; a key ends it with status 4"
printf 'rem a fault\r\npirnt x\r\n' > typo.kem
start_kemu --hold --console=off typo.kem 2> /dev/null
window=$(window_of_kemu) || fail "no window appeared"
eventually title_is "KEMU - typo.kem - stopped at typo.kem:2" || fail "--hold: no stopped title"
focus_window
ends_kemu_soon xdotool key Escape
[ "$kemu_status" = 4 ] || fail "--hold: kemu ended with $kemu_status, not 4, after the key"

echo "== --hold after a division by zero names the place; a close ends it with status 1"
printf 'a=0\r\nb=1/a\r\n' > div.kem
start_kemu --hold --console=off div.kem 2> /dev/null
window=$(window_of_kemu) || fail "no window appeared"
eventually title_is "KEMU - div.kem - stopped at div.kem:2" || fail "--hold: no stopped title"
ends_kemu_soon "$close_window" "$window"
[ "$kemu_status" = 1 ] || fail "--hold: kemu ended with $kemu_status, not 1, after the close"

echo "== a lost display ends kemu as a Ctrl-Break"
start_kemu --console=off --console-log=lost.log loop.kem after.kem 2> lost.err
window=$(window_of_kemu) || fail "no window appeared"
eventually title_is "KEMU - loop.kem" || fail "the title does not name the script"
ends_kemu_soon kill -KILL "$server_pid"
server_pid=
ended_as_after_a_break lost
grep -q "X connection" lost.err && fail "Xlib ended kemu: $(cat lost.err)"
echo "all window cases passed ($manager)"

#!/usr/bin/env bash
# Runs the bundled tour (examples/tour) to its end, headless on the virtual clock, and
# fails when the console shows any error report, when zorva did not load the tune, when
# the finale was not reached or came later than 90 s into the show (a wait for a key
# would stop it only at --max-time), when the run did not end with "thankyou" or when the
# recording is no GIF. So the tour keeps working as the language changes; the virtual
# clock makes the minute-long show instant.
# Options after the four arguments go to kemu: with --safe the tour runs without its
# greeting by the hour (system is refused; the built-in reader finds no hour.txt).
#   check_tour.sh KEMU ZORVA_DIR TOUR_DIR WORK_DIR [KEMU_OPTION ...]
set -u
kemu=$(realpath "$1") zorva_dir=$(realpath "$2") tour=$(realpath "$3") work=$4
shift 4

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
cp -r "$tour" "$work/tour"
cd "$work/tour" || exit 1
rm -f tour.val hour.txt

PATH="$zorva_dir:$PATH" "$kemu" --headless --clock=virtual --max-time=600 --console=off \
  --console-log="$work/console.log" --record="$work/tour.gif" --sound-log="$work/sound.log" "$@" \
  tour.kem 2>"$work/stderr.txt"
status=$?
failed=0
fail() { echo "tour: $*"; failed=1; }

[ "$status" -eq 0 ] || fail "kemu ended with status $status: $(tr '\r' '\n' <"$work/stderr.txt" | tail -3)"
if [ ! -s "$work/console.log" ]; then
  fail "no console log"
  exit 1
fi

# Every error report of the interpreter, in ASCII and in its Shift-JIS bytes (invalid
# value, bad IF condition, no memory), and the location prefix that comes before most.
errors=$(LC_ALL=C grep -a -n -i -E \
  'syntax error|cannot|runtime error|out of range|without for|stack over flow|not enough memory|not a kemu|tour\.kem [0-9]+:' \
  "$work/console.log")
for bytes in '\x96\xb3\x8c\xf8\x82\xc8\x92\x6c' 'IF\x95\xb6\x82\xcc\x8f\xf0\x8c\x8f' \
  'ERROR:\x83\x81\x83\x82\x83\x8a'; do
  pattern=$(printf "$bytes")
  hit=$(LC_ALL=C grep -a -n -F -- "$pattern" "$work/console.log")
  [ -n "$hit" ] && errors+=$'\n'$hit
done
[ -z "$errors" ] || fail "the console shows errors:"$'\n'"$(sed '/^$/d' <<<"$errors" | tr -d '\r' | head -n 5)"

# zorva found through PATH and read tune.txt: the tour shows the number of notes.
LC_ALL=C grep -a -q 'n=15' "$work/console.log" || fail "zorva did not load the 15 notes of tune.txt"

LC_ALL=C grep -a -q 'Thank you for taking the tour.' "$work/console.log" ||
  fail "the tour did not reach its finale"
# The finale's tune is the last sound: its end, in milliseconds of the virtual clock.
end_ms=$(tail -n 1 "$work/sound.log" 2>/dev/null | cut -d. -f1)
[ -n "$end_ms" ] && [ "$end_ms" -lt 90000 ] ||
  fail "the tour's last sound ends at '${end_ms}' ms, not within 90 s"

last=$(tr -d '\r' <"$work/console.log" | sed '/^$/d' | tail -n 1)
[ "$last" = "thankyou" ] || fail "the console does not end with thankyou but with '$last'"

head -c 6 "$work/tour.gif" 2>/dev/null | grep -q -E '^GIF8[79]a$' || fail "no GIF recording"

[ "$failed" -eq 0 ] && echo "the tour runs to its end"
exit "$failed"

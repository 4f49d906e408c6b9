#!/usr/bin/env bash
# Runs every example of the language reference (docs/language.md): each block marked `kem`
# runs as a script, headless on the virtual clock, in a fresh copy of the bundled tour with
# zorva on PATH and a key typed every second. It must end with exit status 0 (no fault, so
# no error message), and when a block marked `output` follows it, the console must show
# exactly that (carriage returns dropped, the closing "thankyou" and line ends at the end
# left out).
#   check_language_examples.sh KEMU ZORVA_DIR DOC TOUR_DIR WORK_DIR
set -u
kemu=$(realpath "$1") zorva_dir=$(realpath "$2") doc=$(realpath "$3") tour=$(realpath "$4")
work=$5
rm -rf "$work"
mkdir -p "$work/blocks"
work=$(realpath "$work")

# Cuts the document into blocks/N.kem and, where one follows, blocks/N.out.
awk -v dir="$work/blocks" '
  /^```kem$/ { n++; file = dir "/" n ".kem"; printf "" > file; inside = 1; next }
  /^```output$/ { file = dir "/" n ".out"; printf "" > file; inside = 1; next }
  /^```/ { if (inside) close(file); inside = 0; next }
  inside { print >> file }
' "$doc"

keys=""
for second in $(seq 1 30); do keys+="@$((second * 1000)) enter "; done

failed=0
count=0
for script in "$work"/blocks/*.kem; do
  count=$((count + 1))
  name=$(basename "$script" .kem)
  run="$work/run-$name"
  cp -r "$tour" "$run"
  cp "$script" "$run/example.kem"
  (cd "$run" && PATH="$zorva_dir:$PATH" "$kemu" --no-config --headless --clock=virtual \
    --max-time=60 --console=off --console-log="$run/console.log" --keys="$keys" example.kem \
    >"$run/stdout" 2>"$run/stderr")
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "example $name ended with status $status: $(cat "$run/stderr")"
    sed 's/^/    /' "$script"
    failed=1
    continue
  fi
  expected="$work/blocks/$name.out"
  [ -f "$expected" ] || continue
  console=$(tr -d '\r' <"$run/console.log"; echo .)
  console=${console%.}
  actual=$(printf '%s' "${console%$'\nthankyou\n'}")
  if [ "$actual" != "$(cat "$expected")" ]; then
    echo "example $name wrote:"
    printf '%s\n' "$actual" | sed 's/^/    /'
    echo "  and not:"
    sed 's/^/    /' "$expected"
    failed=1
  fi
done
[ "$count" -gt 0 ] || { echo "no example in $doc"; exit 1; }
[ "$failed" -eq 0 ] && echo "all $count examples of $(basename "$doc") ran as it says"
exit "$failed"

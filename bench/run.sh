#!/usr/bin/env bash
# Times the four benchmark programs and reports statements per second; with --peers, runs
# the same work in Lua 5.4, LuaJIT with its compiler off (-joff) and yabasic side by side and
# reports the ratios. Last, it times the
# compile of a script of 100,000 lines (which ends at its first line, so nothing else runs)
# and the start-up of an empty script.
#   bench/run.sh [--peers] [--runs N] [KEMU]
# KEMU defaults to build/kemu. Times are medians, measured with hyperfine when it is
# installed, else with a plain loop. The scripts run on the virtual clock, so the clock
# calibration before each script takes no time and only the statements are measured.
set -euo pipefail
cd "$(dirname "$0")/.."

programs=(counted jumps calls far_labels)
# Statements each script runs (label lines and loop re-entries included), counted once
# by the executor.
declare -A statements=([counted]=9000201 [jumps]=9000301 [calls]=5000202 [far_labels]=3000801)

peers=0
runs=10
kemu=build/kemu
while [ $# -gt 0 ]; do
  case "$1" in
    --peers) peers=1 ;;
    --runs) runs=$2; shift ;;
    -h|--help) sed -n '2,7p' "$0"; exit 0 ;;
    *) kemu=$1 ;;
  esac
  shift
done
[ -x "$kemu" ] || { echo "no kemu binary at $kemu (build it first)" >&2; exit 2; }

# The median wall time of a command in seconds.
median_seconds() {
  if command -v hyperfine >/dev/null; then
    local json
    json=$(mktemp)
    hyperfine -N --warmup 2 --runs "$runs" --export-json "$json" "$*" >/dev/null 2>&1
    python3 -c 'import json,sys; print("%.4f" % json.load(open(sys.argv[1]))["results"][0]["median"])' "$json"
    rm -f "$json"
    return
  fi
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    times+=($(( end - start )))
  done
  printf '%s\n' "${times[@]}" | sort -n |
    awk '{ t[NR] = $1 } END { printf "%.4f\n", t[int((NR + 1) / 2)] / 1e9 }'
}

ratio() { python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) / float(sys.argv[2])))" "$1" "$2"; }

if [ "$peers" -eq 1 ]; then
  printf '%-11s %9s %14s %9s %9s %9s %10s %11s %12s\n' program kemu_s statements/s lua5.4_s \
    luajit_s yabasic_s kemu/lua kemu/luajit yabasic/kemu
else
  printf '%-11s %9s %14s\n' program kemu_s statements/s
fi
for program in "${programs[@]}"; do
  kemu_s=$(median_seconds "$kemu" --clock=virtual --console=off "bench/programs/$program.kem")
  rate=$(python3 -c "import sys; print('%.0f' % (int(sys.argv[1]) / max(float(sys.argv[2]), 1e-4)))" \
    "${statements[$program]}" "$kemu_s")
  if [ "$peers" -eq 0 ]; then
    printf '%-11s %9s %14s\n' "$program" "$kemu_s" "$rate"
    continue
  fi
  lua_s=-; luajit_s=-; yabasic_s=-; to_lua=-; to_luajit=-; from_yabasic=-
  if command -v lua5.4 >/dev/null; then
    lua_s=$(median_seconds lua5.4 "bench/programs/$program.lua")
    to_lua=$(ratio "$kemu_s" "$lua_s")
  fi
  if command -v luajit >/dev/null; then
    # LuaJIT reads Lua 5.1 with goto; a program that needs more has a variant of its own.
    luajit_program=bench/programs/$program.luajit.lua
    [ -f "$luajit_program" ] || luajit_program=bench/programs/$program.lua
    luajit_s=$(median_seconds luajit -joff "$luajit_program")
    to_luajit=$(ratio "$kemu_s" "$luajit_s")
  fi
  if command -v yabasic >/dev/null; then
    yabasic_s=$(median_seconds yabasic "bench/programs/$program.yab")
    from_yabasic=$(ratio "$yabasic_s" "$kemu_s")
  fi
  printf '%-11s %9s %14s %9s %9s %9s %10s %11s %12s\n' "$program" "$kemu_s" "$rate" "$lua_s" \
    "$luajit_s" "$yabasic_s" "$to_lua" "$to_luajit" "$from_yabasic"
done

# 100,000 lines of every statement form, cycling; the first line ends the run at once.
big=$(mktemp --suffix=.kem)
trap 'rm -f "$big"' EXIT
awk 'BEGIN {
  print "end"
  for (n = 0; n < 100000; n++) {
    k = n % 10
    if (k == 0) print ":l" n
    else if (k == 1) print "a=a+b*(c-d)/7+i"
    else if (k == 2) print "z(3)=key*256+ran#"
    else if (k == 3) print "if a<b+1 then l" n - 3
    else if (k == 4) print "for i=1 to 10 step 2"
    else if (k == 5) print "next i"
    else if (k == 6) print "goto l" n - 6
    else if (k == 7) print "a$=\"text\""
    else if (k == 8) print "debug a"
    else print "; a comment"
  }
}' > "$big"
compile_s=$(median_seconds "$kemu" --clock=virtual --console=off "$big")
echo "compile of 100,000 lines: ${compile_s} s"

# Start-up: a script of one end statement, against the peers' empty programs.
printf 'end\n' > "$big"
start_s=$(median_seconds "$kemu" --clock=virtual --console=off "$big")
if [ "$peers" -eq 1 ]; then
  peer_start=""
  command -v lua5.4 >/dev/null && peer_start+=", lua5.4 $(median_seconds lua5.4 /dev/null) s"
  command -v luajit >/dev/null && peer_start+=", luajit $(median_seconds luajit -joff /dev/null) s"
  command -v yabasic >/dev/null && peer_start+=", yabasic $(median_seconds yabasic /dev/null) s"
  echo "start-up: kemu ${start_s} s${peer_start}"
else
  echo "start-up: ${start_s} s"
fi

#!/usr/bin/env bash
# Soak test, outside the default suite: runs a script that goes through every statement kind
# for a million rounds and checks that the memory it needs stays flat: the peak resident size
# of the full run may exceed that of a run of ten thousand rounds by at most 1 MB.
#   tests/soak/soak.sh [KEMU]        (KEMU defaults to build/kemu)
set -euo pipefail
cd "$(dirname "$0")/../.."
kemu=${1:-build/kemu}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
sed 's/^for j=1 to 100$/for j=1 to 1/' tests/soak/every_statement.kem > "$scratch/short.kem"
cp tests/soak/every_statement.kem "$scratch/long.kem"

# Peak resident size in KB of one run, and its console output checked.
peak_kb() {
  python3 - "$kemu" "$1" "$2" <<'PY'
import resource, subprocess, sys
kemu, script, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
run = subprocess.run([kemu, "--clock=virtual", "--console=utf8", script],
                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
lines = run.stdout.decode().split("\r\n")
if lines.count("a$=round") != rounds or "j=%d" % (rounds // 10000 + 1) not in lines:
    sys.exit("%s: the rounds did not all run" % script)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
PY
}

short=$(peak_kb "$scratch/short.kem" 10000)
long=$(peak_kb "$scratch/long.kem" 1000000)
echo "peak resident size: ${short} KB after 10,000 rounds, ${long} KB after 1,000,000 rounds"
if [ "$long" -gt $((short + 1024)) ]; then
  echo "memory grows with the rounds" >&2
  exit 1
fi

#!/usr/bin/env bash
# Keeps the host's system headers inside src/platform: the interpreter core talks to the
# host interface only.
set -u
src=$1
hits=$(grep -rnE '#include <(unistd\.h|fcntl\.h|dirent\.h|iconv\.h|spawn\.h|poll\.h|termios\.h|signal\.h|sys/[a-z_]+\.h|SDL[^>]*)>' \
  "$src" --include='*.h' --include='*.cpp' | grep -v "^$src/platform/")
if [ -n "$hits" ]; then
  echo "system headers outside src/platform:"
  echo "$hits"
  exit 1
fi
echo "host headers stay in src/platform"

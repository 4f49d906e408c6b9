#!/usr/bin/env bash
# Keeps the host's system headers inside src/platform (the interpreter core talks to the
# host interface only), and SDL's inside the window and the live sound.
set -u
src=$1
status=0
system_headers='#include <(unistd\.h|fcntl\.h|dirent\.h|iconv\.h|spawn\.h|poll\.h|termios\.h|signal\.h|sys/[a-z_]+\.h|SDL[^>]*)>'
hits=$(grep -rnE "$system_headers" "$src" --include='*.h' --include='*.cpp' | grep -v "^$src/platform/")
if [ -n "$hits" ]; then
  echo "system headers outside src/platform:"
  echo "$hits"
  status=1
fi
sdl_hits=$(grep -rnE '#include <SDL[^>]*>' "$src/platform" --include='*.h' --include='*.cpp' |
  grep -vE "^$src/platform/(window/|sound/live_audio\.)")
if [ -n "$sdl_hits" ]; then
  echo "SDL headers outside the window and the live sound:"
  echo "$sdl_hits"
  status=1
fi
[ $status -eq 0 ] && echo "host headers stay in src/platform, SDL's in the window and the live sound"
exit $status

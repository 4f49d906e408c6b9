#!/usr/bin/env bash
# Checks that every file given follows .clang-format. One file per run of clang-format:
# clang-format 14 can crash when it is handed many files at once.
clang_format=$1
shift
status=0
for file in "$@"; do
  "$clang_format" --dry-run -Werror "$file" || status=1
done
exit $status

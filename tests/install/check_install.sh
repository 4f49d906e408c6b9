#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a user meets there: the files, the
# manual pages (rendered without a warning), the desktop entry (desktop-file-validate), the
# completions (every option of kemu --help, shells' syntax checks) and the tour, copied out
# of its read-only folder as the manual says and run to its end.
# kemu(5) is checked when its source, docs/language.md, is in the tree.
#   check_install.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -u
source=$1 build=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
prefix=$work/prefix
failed=0
fail() { echo "install: $*"; failed=1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; exit 1; }

for file in bin/kemu bin/zorva lib/kemu/kemu-video.so share/man/man1/kemu.1.gz share/man/man1/zorva.1.gz \
  share/bash-completion/completions/kemu \
  share/zsh/vendor-completions/_kemu share/applications/kemu.desktop \
  share/mime/packages/kemu.xml share/icons/hicolor/scalable/apps/kemu.svg \
  share/kemu/examples/tour/tour.kem share/kemu/examples/tour/tune.txt \
  share/kemu/examples/tour/pictures/title.pcx share/kemu/examples/tour/slides/1palm.pcx \
  share/doc/kemu/copyright; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
[ -e "$prefix/share/kemu/examples/tour/make_images.sh" ] && fail "make_images.sh is installed"

# Every page renders cleanly and has the usual sections.
pages=(man1/kemu.1.gz man1/zorva.1.gz)
[ -f "$source/docs/language.md" ] && pages+=(man5/kemu.5.gz)
for page in "${pages[@]}"; do
  [ -f "$prefix/share/man/$page" ] || { fail "$page is not installed"; continue; }
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$prefix/share/man/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
  text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/$page" 2>/dev/null)
  for section in NAME SYNOPSIS DESCRIPTION; do
    grep -q "^$section" <<<"$text" || fail "$page has no $section section"
  done
done
kemu_page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/man1/kemu.1.gz" 2>/dev/null)
for section in OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES; do
  grep -q "^$section" <<<"$kemu_page" || fail "kemu(1) has no $section section"
done

# Every host option of --help is in the page and both completions.
options=$("$prefix/bin/kemu" --help | grep -o -E '^  --[a-z-]+' | sort -u)
[ -n "$options" ] || fail "kemu --help lists no option"
for option in $options; do
  grep -q -- "^ *$option" <<<"$kemu_page" || fail "kemu(1) does not describe $option"
  grep -q -- "$option" "$prefix/share/bash-completion/completions/kemu" || fail "bash completion lacks $option"
  grep -q -- "'\*\?$option" "$prefix/share/zsh/vendor-completions/_kemu" || fail "zsh completion lacks $option"
done
bash -n "$prefix/share/bash-completion/completions/kemu" || fail "bash completion does not parse"
if command -v zsh >/dev/null; then
  zsh -n "$prefix/share/zsh/vendor-completions/_kemu" || fail "zsh completion does not parse"
fi

report=$(desktop-file-validate "$prefix/share/applications/kemu.desktop" 2>&1) ||
  fail "desktop-file-validate: $report"
# A script opened from the file manager runs in its own folder, where its pictures are (a
# file manager starts programs in the home folder): launched through GLib as a desktop does,
# with a stand-in kemu that tells its folder and words, on a name with a blank, $ and quotes.
mkdir -p "$work/launch/bin" "$work/launch/my show"
printf '#!/bin/sh\n{ pwd; printf "<%%s>\\n" "$@"; } > "%s/launch/told"\nmv "%s/launch/told" "%s/launch/seen"\n' \
  "$work" "$work" "$work" > "$work/launch/bin/kemu"
chmod +x "$work/launch/bin/kemu"
opened="$work/launch/my show/a \$b \"q\".kem"
(cd / && PATH="$work/launch/bin:$PATH" gio launch "$prefix/share/applications/kemu.desktop" "$opened")
for _ in $(seq 50); do [ -s "$work/launch/seen" ] && break; sleep 0.1; done
[ "$(cat "$work/launch/seen" 2>/dev/null)" = "$(printf '%s\n<--hold>\n<%s>' "$work/launch/my show" "$opened")" ] ||
  fail "the desktop entry does not open a script with --hold in its folder: $(cat "$work/launch/seen" 2>&1)"

# The tour as the manual page says: copied to a folder of the user's, then run there; the
# installed folder stays read-only and untouched.
chmod -R a-w "$prefix/share/kemu/examples"
cp -r "$prefix/share/kemu/examples/tour" "$work/my-tour"
chmod -R u+w "$work/my-tour"
(cd "$work/my-tour" && PATH="$prefix/bin:$PATH" kemu --no-config --headless --clock=virtual \
  --console=off --console-log="$work/tour-console.log" --max-time=600 tour.kem \
  >/dev/null 2>"$work/tour-stderr.txt") || fail "the installed tour ended with status $?"
LC_ALL=C grep -a -q -i -E 'cannot|error' "$work/tour-console.log" &&
  fail "the installed tour reported an error: $(LC_ALL=C grep -a -i -E 'cannot|error' "$work/tour-console.log" | head -3)"
LC_ALL=C grep -a -q 'thankyou' "$work/tour-console.log" || fail "the installed tour did not end"
chmod -R u+w "$prefix/share/kemu/examples"
exit "$failed"

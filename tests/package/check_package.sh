#!/usr/bin/env bash
# Checks the Debian package that ./build.sh package made: its name and fields, that apt can
# satisfy its Depends here, and, installed by dpkg into a private root, that kemu --version,
# man kemu and the tour (copied out as the manual says) work from it.
#   check_package.sh DEB WORK_DIR
set -u
deb=$(realpath "$1") work=$2
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
failed=0
fail() { echo "package: $*"; failed=1; }

version=$(dpkg-deb -f "$deb" Version) arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "kemu_${version}_${arch}.deb" ] || fail "named $(basename "$deb")"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libpng16-16 libgif7; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
grep -q libsdl2 <<<"$(dpkg-deb -f "$deb" Recommends)" || fail "SDL is not recommended"

apt-get install --simulate --no-install-recommends "$deb" >"$work/apt.log" 2>&1 ||
  fail "apt cannot install it: $(tail -3 "$work/apt.log")"

# A root of its own, with its own dpkg database; the libraries come from this system.
root=$work/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
dpkg --admindir="$root/var/lib/dpkg" --instdir="$root" --force-depends --force-not-root \
  --force-script-chrootless -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(tail -3 "$work/dpkg.log")"
status=$(dpkg --admindir="$root/var/lib/dpkg" -s kemu 2>/dev/null | grep '^Status:')
[ "$status" = "Status: install ok installed" ] || fail "dpkg says $status"

"$root/usr/bin/kemu" --version | grep -q "^kemu $version " || fail "kemu --version is not $version"
MANPATH=$root/usr/share/man MANWIDTH=80 man kemu 2>/dev/null | grep -q '^EXIT STATUS' ||
  fail "man kemu does not show the page"
cp -r "$root/usr/share/kemu/examples/tour" "$work/tour"
(cd "$work/tour" && PATH="$root/usr/bin:$PATH" kemu --no-config --headless --clock=virtual \
  --console=off --console-log="$work/tour.log" --max-time=600 tour.kem >/dev/null 2>&1) ||
  fail "the tour ended with status $?"
LC_ALL=C grep -a -q thankyou "$work/tour.log" || fail "the tour did not end"
[ "$failed" -eq 0 ] && echo "package: named, depends, installs and runs as it should"
exit "$failed"

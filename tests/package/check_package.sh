#!/usr/bin/env bash
# Checks the Debian packages that ./build.sh package made, kemu and kemu-video (the video
# module): their names and fields, each one's Depends (FFmpeg's libraries are kemu-video's
# alone), and that apt can satisfy them here. Installed by dpkg into a private root, kemu
# alone runs kemu --version, man kemu and the tour (copied out as the manual says), records
# a GIF and refuses a video with what to install; with kemu-video beside it, it records one.
#   check_package.sh DEB VIDEO_DEB WORK_DIR
set -u
deb=$(realpath "$1") video_deb=$(realpath "$2") work=$3
here=$(realpath "$(dirname "$0")")
rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
failed=0
fail() { echo "package: $*"; failed=1; }

version=$(dpkg-deb -f "$deb" Version) arch=$(dpkg --print-architecture)
[ "$(basename "$deb")" = "kemu_${version}_${arch}.deb" ] || fail "named $(basename "$deb")"
[ "$(basename "$video_deb")" = "kemu-video_${version}_${arch}.deb" ] ||
  fail "the video package is named $(basename "$video_deb")"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libpng16-16 libgif7; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
grep -q -E 'libav|libsw' <<<"$depends" && fail "kemu depends on FFmpeg's libraries: $depends"
recommends=$(dpkg-deb -f "$deb" Recommends)
grep -q libsdl2 <<<"$recommends" || fail "SDL is not recommended"
grep -q -w kemu-video <<<"$recommends" || fail "kemu-video is not recommended: $recommends"
video_depends=$(dpkg-deb -f "$video_deb" Depends)
grep -q -F "kemu (= $version)" <<<"$video_depends" || fail "kemu-video does not depend on kemu $version"
for library in libavcodec libavformat libswscale; do
  grep -q "$library" <<<"$video_depends" || fail "kemu-video's Depends lack $library: $video_depends"
done
dpkg-deb -c "$deb" | grep -q kemu-video.so && fail "kemu holds the video module"
[ "$(dpkg-deb -c "$video_deb" | grep -c '\.so$')" -eq 1 ] || fail "kemu-video does not hold the module alone"

apt-get install --simulate --no-install-recommends "$deb" "$video_deb" >"$work/apt.log" 2>&1 ||
  fail "apt cannot install them: $(tail -3 "$work/apt.log")"

# A root of its own, with its own dpkg database; the libraries come from this system.
root=$work/root
mkdir -p "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/info"
touch "$root/var/lib/dpkg/status"
install_into_root() {
  dpkg --admindir="$root/var/lib/dpkg" --instdir="$root" --force-depends --force-not-root \
    --force-script-chrootless -i "$1" >>"$work/dpkg.log" 2>&1 || fail "dpkg -i: $(tail -3 "$work/dpkg.log")"
  status=$(dpkg --admindir="$root/var/lib/dpkg" -s "$2" 2>/dev/null | grep '^Status:')
  [ "$status" = "Status: install ok installed" ] || fail "dpkg says $2: $status"
}
install_into_root "$deb" kemu

"$root/usr/bin/kemu" --version | grep -q "^kemu $version " || fail "kemu --version is not $version"
MANPATH=$root/usr/share/man MANWIDTH=80 man kemu 2>/dev/null | grep -q '^EXIT STATUS' ||
  fail "man kemu does not show the page"
cp -r "$root/usr/share/kemu/examples/tour" "$work/tour"
(cd "$work/tour" && PATH="$root/usr/bin:$PATH" kemu --no-config --headless --clock=virtual \
  --console=off --console-log="$work/tour.log" --max-time=600 tour.kem >/dev/null 2>&1) ||
  fail "the tour ended with status $?"
LC_ALL=C grep -a -q thankyou "$work/tour.log" || fail "the tour did not end"
# kemu alone records a GIF and refuses a video, naming what to install; with kemu-video it
# records one.
bash "$here/video_without_module.sh" "$root/usr/bin/kemu" "$work/without-video" ||
  fail "kemu without kemu-video does not refuse a video as it should"

install_into_root "$video_deb" kemu-video
printf 'cls\nbox 10,10,629,189\nwait 100\n' >"$work/show.kem"
(cd "$work" && "$root/usr/bin/kemu" --no-config --headless --clock=virtual --console=off \
  --record=show.mp4 show.kem >/dev/null 2>"$work/video.log") ||
  fail "the video recording ended with status $?: $(cat "$work/video.log")"
[ "$(tail -c +5 "$work/show.mp4" 2>/dev/null | head -c 4)" = ftyp ] || fail "show.mp4 is no MP4 file"
if command -v ffprobe >/dev/null; then
  ffprobe -v error "$work/show.mp4" || fail "ffprobe does not read show.mp4"
fi
[ "$failed" -eq 0 ] && echo "package: both named, depend, install and run as they should"
exit "$failed"

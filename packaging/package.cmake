# The Debian packages: `cpack -G DEB` (./build.sh package) makes, of a build configured for
# the prefix /usr, kemu_VERSION_ARCH.deb (the programs and all that goes with them) and
# kemu-video_VERSION_ARCH.deb (the video module alone), so that kemu does not pull in
# FFmpeg's libraries for whoever records no video. Each package's Depends come from the
# libraries its own files link (dpkg-shlibdeps); SDL, which kemu opens at run time for the
# window and live sound, and the video module are Recommends of kemu.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kemu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KEMU for Linux authors <kemu@example.org>")
set(CPACK_DEBIAN_PACKAGE_SOURCE kemu)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Directories the packages share with the system are not their own.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL kemu video)
# kemu-video depends on kemu of the same version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_VIDEO_DEPENDS kemu)

# A component's description: its summary line, then the rest.
set(CPACK_DEBIAN_KEMU_PACKAGE_NAME kemu)
set(CPACK_DEBIAN_KEMU_PACKAGE_RECOMMENDS "libsdl2-2.0-0, kemu-video")
set(CPACK_DEBIAN_KEMU_DESCRIPTION "interpreter of HP 200LX KEMU slide-show scripts
KEMU runs the slide-show and small interactive scripts (.KEM files) written
for the HP 100LX/200LX palmtop as they ran there: the same language, messages,
timing and sound. It shows the palmtop's 640 x 200 screen in a window, or runs
headless and renders screens, sound and whole presentations into image, sound
and GIF files. ZORVA, the data bank reader that scripts start, comes with it.
Recording videos takes the package kemu-video.")
set(CPACK_DEBIAN_VIDEO_PACKAGE_NAME kemu-video)
set(CPACK_DEBIAN_VIDEO_PACKAGE_SECTION video)
set(CPACK_DEBIAN_VIDEO_DESCRIPTION "video recording for the KEMU slide-show interpreter
The module with which kemu records a show (--record) as a video with the
speaker's sound: MP4 (H.264, AAC), WebM (VP9, Opus) or Matroska (lossless
FFV1, FLAC), through FFmpeg's libraries, which it brings with it. kemu loads
it only when a video is recorded; GIF recordings need no module.")
include(CPack)

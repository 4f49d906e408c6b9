# The Debian package: `cpack -G DEB` (./build.sh package) makes kemu_VERSION_ARCH.deb of a
# build configured for the prefix /usr. Its Depends come from the libraries the programs
# and the video module link (dpkg-shlibdeps); SDL, which kemu opens at run time for the
# window and live sound, is a Recommends.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kemu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "KEMU for Linux authors <kemu@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interpreter of HP 200LX KEMU slide-show scripts")
# The summary is the description's first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "KEMU runs the slide-show and small interactive scripts (.KEM files) written
for the HP 100LX/200LX palmtop as they ran there: the same language, messages,
timing and sound. It shows the palmtop's 640 x 200 screen in a window, or runs
headless and renders screens, sound and whole presentations into image, sound,
GIF and video files. ZORVA, the data bank reader that scripts start, comes
with it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsdl2-2.0-0")
set(CPACK_STRIP_FILES ON)
# Directories the package shares with the system are not its own.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

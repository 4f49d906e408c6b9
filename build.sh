#!/usr/bin/env bash
# Sets up a Debian machine for kemu, builds it and runs the bundled tour or the tests.
#   ./build.sh tour                 install what kemu and zorva need, build only them, run
#                                   the tour in examples/tour/ in a window; without a display, record
#                                   it to build/tour.gif instead
#   ./build.sh test                 install what is missing, build, run every test; then
#                                   the minimal build (-DKEMU_MINIMAL=ON) and its tests
#   ./build.sh test --sanitize      the same under AddressSanitizer and UBSan
#   ./build.sh web                  build the web player with Debian's emscripten into
#                                   build-web/ (kemu.js, kemu.wasm, index.html)
#   ./build.sh test-web             build it and the native kemu, and play shows in Debian's
#                                   chromium (puppeteer-core from npm) against the native runs
#   ./build.sh fuzz [SECONDS]       build the libFuzzer targets with clang and run each one
#                                   for SECONDS (default 25) from the seed corpus
#   ./build.sh package              build for /usr and make the Debian packages
#                                   build-package/kemu_VERSION_ARCH.deb and, of the video
#                                   module, kemu-video_VERSION_ARCH.deb, check them with
#                                   lintian and install them into a private root to try them
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake g++ make libgtest-dev libgmock-dev libpng-dev libjpeg-dev libfreetype-dev fonts-misaki netpbm
          imagemagick libsdl2-dev libgif-dev clang libclang-rt-dev xvfb xauth xdotool libx11-dev
          pkg-config libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
          ffmpeg man-db desktop-file-utils libglib2.0-bin zsh openbox x11-utils)
# What building kemu and zorva alone takes (the tour), and what making the package takes.
program_packages=(cmake g++ make libpng-dev libfreetype-dev fonts-misaki libsdl2-dev libgif-dev
                  pkg-config libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
                  libswresample-dev)
package_packages=("${program_packages[@]}" dpkg-dev lintian)
# The web player's build, and what its browser tests add.
web_packages=(cmake make emscripten)
web_test_packages=("${web_packages[@]}" chromium nodejs)

# Installs those of the packages named (all of the test set-up by default) that are missing.
install_missing_packages() {
  local wanted=("$@") missing=()
  [ ${#wanted[@]} -eq 0 ] && wanted=("${packages[@]}")
  for package in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

configure_and_build() {
  local build_dir=$1; shift
  cmake -S . -B "$build_dir" "$@" >/dev/null
  cmake --build "$build_dir" -j "$(nproc)"
}

# Runs the tour from its folder, with build/ on PATH so that its "child zorva" finds the
# data bank reader. With a display it opens a window; without one it records the show on
# the virtual clock, which takes a moment instead of a minute.
run_tour() {
  local build_dir=$PWD/build
  cd examples/tour
  if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    PATH="$build_dir:$PATH" "$build_dir/kemu" tour.kem
  else
    PATH="$build_dir:$PATH" "$build_dir/kemu" --headless --clock=virtual --console=off \
      --record="$build_dir/tour.gif" tour.kem
    printf '\nNo display: the tour is recorded in %s (an animated GIF).\n' "$build_dir/tour.gif"
  fi
}

# Runs one fuzz target for some seconds; new inputs go to a scratch corpus, findings to
# build-fuzz/. A finding fails the run.
run_fuzzer() {
  local name=$1 seconds=$2 scratch status=0
  scratch=$(mktemp -d)
  "build-fuzz/tests/fuzz/${name}_fuzzer" -max_total_time="$seconds" -print_final_stats=1 \
    -dict="tests/fuzz/$name.dict" -artifact_prefix=build-fuzz/ "$scratch" \
    "tests/fuzz/corpus/$name" || status=$?
  rm -rf "$scratch"
  return "$status"
}

# Debian's emscripten: its optimiser finds its node modules under /usr/share/nodejs, and
# its system libraries are the ones Debian prebuilt (no ports: they would be downloaded).
build_web() {
  NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B build-web -DKEMU_WEB=ON \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  NODE_PATH=/usr/share/nodejs cmake --build build-web -j "$(nproc)" --target kemu
}

command=${1:-}
case "$command" in
  tour)
    install_missing_packages "${program_packages[@]}"
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEMU_TESTS=OFF >/dev/null
    cmake --build build -j "$(nproc)" --target kemu zorva
    run_tour
    ;;
  test)
    install_missing_packages
    if [ "${2:-}" = "--sanitize" ]; then
      configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DKEMU_SANITIZE=ON
      ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
    else
      configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEMU_TESTS=ON
      ctest --test-dir build --output-on-failure -j "$(nproc)"
      # The core and the headless host without the media libraries, as the web build uses them.
      configure_and_build build-minimal -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEMU_MINIMAL=ON
      ctest --test-dir build-minimal --output-on-failure
    fi
    ;;
  web)
    install_missing_packages "${web_packages[@]}"
    build_web
    ;;
  test-web)
    install_missing_packages "${web_test_packages[@]}" "${program_packages[@]}"
    # npm comes with Debian's package of that name, or with a nodejs that brings its own.
    command -v npm >/dev/null || install_missing_packages npm
    build_web
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKEMU_TESTS=OFF
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    node tests/web/web_player_test.mjs build-web build/kemu .
    ;;
  fuzz)
    install_missing_packages
    configure_and_build build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
      -DKEMU_SANITIZE=ON -DKEMU_FUZZ=ON -DKEMU_TESTS=OFF
    for fuzzer in expression line_compiler pcx_decoder variable_file data_bank; do
      run_fuzzer "$fuzzer" "${2:-25}"
    done
    ;;
  package)
    install_missing_packages "${package_packages[@]}"
    configure_and_build build-package -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
      -DKEMU_TESTS=OFF
    (cd build-package && rm -f kemu_*.deb kemu-video_*.deb && cpack -G DEB >/dev/null)
    deb=$(ls "$PWD"/build-package/kemu_*.deb)
    video_deb=$(ls "$PWD"/build-package/kemu-video_*.deb)
    lintian --fail-on error "$deb" "$video_deb"
    bash tests/package/check_package.sh "$deb" "$video_deb" build-package/package-check
    printf 'The Debian packages are %s\nand %s (video recording)\n' "$deb" "$video_deb"
    ;;
  *)
    echo "usage: $0 tour | test [--sanitize] | web | test-web | fuzz [SECONDS] | package" >&2
    exit 2
    ;;
esac

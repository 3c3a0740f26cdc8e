#!/usr/bin/env bash
# Set-up and day-to-day commands:
#   ./dev.sh run [FOLDER]   install what is needed, build the program alone, start it
#   ./dev.sh test           install what is needed, build everything, run the whole test suite
#   ./dev.sh screenshot FOLDER OUT.png [VIEW]
#                           picture of the window on FOLDER, under a virtual X server
set -euo pipefail
# The program runs from the caller's folder, so that a relative FOLDER means what the caller meant.
CALLER_DIR=$PWD
cd "$(dirname "$0")"

PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    qt6-translations-l10n adwaita-icon-theme
    libpcre2-dev libglib2.0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth strace
    bindfs fuse3 trash-cli e2fsprogs mount
)
BUILD_DIR=${BUILD_DIR:-build}
case "$BUILD_DIR" in
/*) BUILD_PATH=$BUILD_DIR ;;
*) BUILD_PATH=$PWD/$BUILD_DIR ;;
esac

install_packages() {
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    # A fresh machine may have no package lists yet: refresh them only when the install needs it.
    if ! "${sudo[@]}" apt-get install -y -qq "${PACKAGES[@]}" >/dev/null; then
        "${sudo[@]}" apt-get update -qq
        "${sudo[@]}" apt-get install -y -qq "${PACKAGES[@]}" >/dev/null
    fi
}

# build [TARGET...]: with no target, everything (the tests and benchmarks included).
build() {
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
}

cmd=${1:-}
case "$cmd" in
run)
    shift
    install_packages
    build sortivanepardate
    cd "$CALLER_DIR"
    exec "$BUILD_PATH/app/sortivanepardate" "$@"
    ;;
test)
    install_packages
    build
    cd "$BUILD_DIR"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
    ;;
screenshot)
    shift
    if [ $# -lt 2 ]; then
        echo "usage: $0 screenshot FOLDER OUT.png [files|folders|flatten|menu][,busy]" >&2
        exit 2
    fi
    install_packages
    build sortivane_screenshot
    cd "$CALLER_DIR"
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$BUILD_PATH/tools/sortivane_screenshot" "$@"
    ;;
*)
    echo "usage: $0 run [FOLDER] | test | screenshot FOLDER OUT.png [VIEW]" >&2
    exit 2
    ;;
esac

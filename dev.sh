#!/usr/bin/env bash
# Set-up and day-to-day commands:
#   ./dev.sh run [FOLDER]   install what is needed, build, start the program
#   ./dev.sh test           install what is needed, build, run the whole test suite
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-base-dev-tools libgl-dev
    libpcre2-dev libglib2.0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth
)
BUILD_DIR=${BUILD_DIR:-build}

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

build() {
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$BUILD_DIR" -j "$(nproc)"
}

cmd=${1:-}
case "$cmd" in
run)
    shift
    install_packages
    build
    exec "$BUILD_DIR/app/sortivanepardate" "$@"
    ;;
test)
    install_packages
    build
    cd "$BUILD_DIR"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
    ;;
*)
    echo "usage: $0 run [FOLDER] | test" >&2
    exit 2
    ;;
esac

#!/usr/bin/env bash
# Installs the Debian packages the project needs, when any is missing, then configures the build.
# Sourced by test.sh and run.sh.

ORVALIS_PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-base-private-dev qt6-charts-dev libqt6opengl6-dev qt6-serialport-dev qt6-connectivity-dev
    qt6-tools-dev qt6-l10n-tools qt6-translations-l10n qtkeychain-qt6-dev qt6-svg-dev
    libhidapi-dev libpugixml-dev libquazip1-qt6-dev zlib1g-dev libsodium-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev
    socat xvfb xauth fonts-dejavu-core poppler-utils shared-mime-info
    dbus-daemon python3-dbusmock
)

orvalis_missing_packages() {
    local missing=()
    local pkg
    for pkg in "${ORVALIS_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    echo "${missing[@]}"
}

orvalis_install_packages() {
    local missing
    missing=$(orvalis_missing_packages)
    if [ -z "$missing" ]; then
        return 0
    fi
    echo "Installing missing packages: $missing"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update
    # shellcheck disable=SC2086
    $sudo apt-get install -y --no-install-recommends $missing
}

orvalis_configure() {
    local buildDir="$1"
    cmake -S . -B "$buildDir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

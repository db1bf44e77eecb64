#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config ccache
    qt6-base-dev libgl-dev qt6-charts-dev libqt6opengl6-dev
    libcurl4-openssl-dev libssl-dev libpcre2-dev libcpp-httplib-dev libmicrohttpd-dev
    nlohmann-json3-dev libcli11-dev libsqlite3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-format
    clang libclang-rt-14-dev
    dbus libsecret-1-dev gnome-keyring
    fonts-arphic-uming
    fonts-wqy-microhei fonts-noto-cjk fonts-dejavu-core
    qt6-wayland
    desktop-file-utils appstream groff-base dpkg-dev xvfb xdotool
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ] || [ "${1:-}" = "--update" ]; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            # Nothing to install: an --update alone is not worth stopping for.
            [ "${#missing[@]}" -eq 0 ] && exit 0
            echo "scripts/deps.sh: these Debian packages are missing: ${missing[*]}" >&2
            echo "Installing them needs root, and sudo is not installed. Either run this" >&2
            echo "script as root (su -c scripts/deps.sh), or ask an administrator to run" >&2
            echo "  apt-get install ${missing[*]}" >&2
            echo "(or to install sudo and give you its use), then run it again." >&2
            exit 1
        fi
        sudo="sudo"
    fi
    $sudo apt-get update
    [ "${#missing[@]}" -gt 0 ] && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
exit 0

#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need, when any is missing.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev
    libcurl4-openssl-dev libpcre2-dev libcpp-httplib-dev libmicrohttpd-dev
    nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang-format
    clang libclang-rt-14-dev
    dbus
    fonts-wqy-microhei
    fonts-arphic-uming
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ] || [ "${1:-}" = "--update" ]; then
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update
    [ "${#missing[@]}" -gt 0 ] && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
exit 0

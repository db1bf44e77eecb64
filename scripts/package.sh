#!/usr/bin/env bash
# Builds the Debian package vorpa-sms_<version>_<arch>.deb in build-package/ (a Release build
# installed under /usr) and prints its path. Install it with
#   sudo apt-get install ./build-package/vorpa-sms_*.deb
#   VORPA_DEFAULT_SERVICE_URL=https://...   the service address built in (default 127.0.0.1)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

dir="${BUILD_DIR:-build-package}"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DVORPA_BUILD_TESTS=OFF -DVORPA_BUILD_BENCH=OFF \
    ${VORPA_DEFAULT_SERVICE_URL:+-DVORPA_DEFAULT_SERVICE_URL="$VORPA_DEFAULT_SERVICE_URL"}
cmake --build "$dir" -j"$(nproc)"
(cd "$dir" && cpack -G DEB)
ls "$PWD/$dir"/vorpa-sms_*.deb

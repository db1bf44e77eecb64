#!/usr/bin/env bash
# Builds everything and runs every test, with warnings as errors.
#   scripts/test.sh                     optimised build (Release, as users build it) in build/
#   VORPA_SANITIZE=ON scripts/test.sh   AddressSanitizer + UBSan build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

sanitize="${VORPA_SANITIZE:-OFF}"
if [ "$sanitize" = "ON" ]; then
    dir="${BUILD_DIR:-build-asan}"
    build_type=RelWithDebInfo
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    # The benchmarks run no test, and their figures mean nothing under the sanitizers.
    extra=(-DVORPA_BUILD_BENCH=OFF)
else
    dir="${BUILD_DIR:-build}"
    build_type=Release
    extra=()
fi

# ccache makes a rebuild of unchanged files nearly free, also for a clone in another folder: paths
# under the checkout are hashed relative to it, and the build folder's own path not at all.
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}"
    export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
fi

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DVORPA_WERROR=ON \
    -DVORPA_SANITIZE="$sanitize" "${extra[@]}" "${launcher[@]}"
cmake --build "$dir" -j"$(nproc)"

export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 300

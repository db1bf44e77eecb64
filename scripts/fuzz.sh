#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang (AddressSanitizer and UBSan on, in
# build-fuzz/) and runs each for SECONDS seconds, starting from its seed corpus.
#   scripts/fuzz.sh SECONDS [TARGET...]     all targets, or the ones named (e.g. fuzz_ini)
# Inputs found on the way go to build-fuzz/corpus/TARGET (the seeds in tests/fuzz/corpus stay
# as they are); an input that breaks a property or crashes is kept in build-fuzz/artifacts/.
# Exits non-zero when any target failed.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}"
shift
case "$seconds" in
'' | *[!0-9]*) echo "SECONDS must be a whole number" >&2; exit 2 ;;
esac

scripts/deps.sh

dir="${FUZZ_BUILD_DIR:-build-fuzz}"
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVORPA_FUZZ=ON -DVORPA_BUILD_TESTS=OFF -DVORPA_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" --target vorpa_fuzzers

targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then
    for bin in "$dir"/tests/fuzz/fuzz_*; do
        targets+=("$(basename "$bin")")
    done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

failed=()
mkdir -p "$dir/artifacts"
for target in "${targets[@]}"; do
    corpus="$dir/corpus/$target"
    mkdir -p "$corpus"
    seeds="tests/fuzz/corpus/$target"
    options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=4096
             -print_final_stats=1 -artifact_prefix="$dir/artifacts/$target-")
    [ -f "tests/fuzz/$target.dict" ] && options+=(-dict="tests/fuzz/$target.dict")
    echo "== $target: ${seconds}s"
    if ! "$dir/tests/fuzz/$target" "${options[@]}" "$corpus" "$seeds" >"$dir/$target.log" 2>&1; then
        failed+=("$target")
        grep -E "bytes\): |property failed|runtime error|ERROR: |Test unit written|^SUMMARY" \
            "$dir/$target.log" | head -n 40 || tail -n 40 "$dir/$target.log"
    fi
    grep -E "^stat::number_of_executed_units|^#[0-9]+ *DONE" "$dir/$target.log" | tail -n 2 || true
done

if [ "${#failed[@]}" -gt 0 ]; then
    echo "fuzzing failed: ${failed[*]} (inputs in $dir/artifacts)" >&2
    exit 1
fi
echo "fuzzing passed: ${#targets[@]} targets, ${seconds}s each"

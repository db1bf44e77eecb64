#!/usr/bin/env bash
# scripts/check-includes.sh: the repository passes, and a small tree with one upward include,
# one include of an unlisted folder and one sideways include fails, naming each line.
#   check_includes_test.sh SCRIPT REPOSITORY
set -euo pipefail
script="$1"
repo="$2"

if ! out="$(bash "$script" "$repo")"; then
    echo "FAIL: the repository breaks its floors:"
    echo "$out"
    exit 1
fi

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/cmake" "$tree/util" "$tree/service" "$tree/seam" "$tree/projects" "$tree/numbers"
cp "$repo/cmake/floors.txt" "$tree/cmake/"
printf '#include "util/Text.h"\n#include "Local.h"\n' > "$tree/service/Fine.cpp"
printf '#include "util/Text.h"\n#include "service/ServiceClient.h"\n' > "$tree/util/Up.h"
printf '#include "tools/Thing.h"\n' > "$tree/seam/Unknown.h"
printf '  #  include "numbers/CodePolling.h"\n' > "$tree/projects/Sideways.cpp"

status=0
out="$(bash "$script" "$tree")" || status=$?
expect() {
    grep -qF "$1" <<<"$out" || { echo "FAIL: expected a report of $1 in:"; echo "$out"; exit 1; }
}
[ "$status" -eq 1 ] || { echo "FAIL: exit status $status, expected 1"; exit 1; }
expect "util/Up.h:2: util may not include service/ServiceClient.h"
expect "seam/Unknown.h:1: includes tools/Thing.h, which is in no folder"
expect "projects/Sideways.cpp:1: projects may not include numbers/CodePolling.h"
if grep -q "Fine.cpp\|Up.h:1" <<<"$out"; then
    echo "FAIL: an allowed include was reported:"; echo "$out"; exit 1
fi
echo "ok"

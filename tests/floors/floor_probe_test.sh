#!/usr/bin/env bash
# One compile probe (tests/floors/CMakeLists.txt): the refused include must not compile, for want of
# the header and nothing else; the allowed one must; scripts/check-includes.sh must agree on both.
#   floor_probe_test.sh CMAKE BUILD_DIR TARGET_STEM SOURCE_ROOT FLOOR REFUSED_HEADER ALLOWED_HEADER
set -uo pipefail
cmake="$1" build="$2" stem="$3" source="$4" floor="$5" refused="$6" allowed="$7"
fail() { echo "FAIL: $*"; exit 1; }

out="$("$cmake" --build "$build" --target "${stem}_allowed" 2>&1)" ||
    { echo "$out"; fail "$floor including $allowed should compile"; }

if out="$("$cmake" --build "$build" --target "${stem}_refused" 2>&1)"; then
    fail "$floor including $refused compiled: its include root shows a floor above it"
fi
grep -qF "$refused: No such file or directory" <<<"$out" ||
    { echo "$out"; fail "$floor including $refused failed, but not for want of the header"; }

# The text check reads the same floors file: the same include placed in the floor is refused.
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/cmake" "$tree/$floor"
cp "$source/cmake/floors.txt" "$tree/cmake/"
printf '#include "%s"\n' "$allowed" >"$tree/$floor/Allowed.cpp"
bash "$source/scripts/check-includes.sh" "$tree" || fail "check-includes refuses $floor including $allowed"
printf '#include "%s"\n' "$refused" >"$tree/$floor/Refused.cpp"
if report="$(bash "$source/scripts/check-includes.sh" "$tree")"; then
    fail "check-includes lets $floor include $refused"
fi
grep -qF "$floor/Refused.cpp:1:" <<<"$report" || fail "check-includes reported: $report"
echo "ok: $floor sees $allowed, not $refused"

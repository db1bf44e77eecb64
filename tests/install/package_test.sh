#!/usr/bin/env bash
# Builds the Debian package from the build tree, then reads it back: its files, and the
# dependencies dpkg-shlibdeps computed from the binaries.
#   package_test.sh CPACK BUILD_DIR APP_ID
set -euo pipefail
cpack="$1"
build="$2"
app_id="$3"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
deb="$(ls "$work"/vorpa-sms_*.deb)"
echo "package: $(basename "$deb")"

dpkg-deb --contents "$deb" | awk '{print $6}' >"$work/contents"
echo "files:"
sed 's/^/  /' "$work/contents"
for file in ./usr/bin/vorpa-sms ./usr/bin/vorpa-sim ./usr/bin/vorpa-cli \
    "./usr/share/applications/$app_id.desktop" "./usr/share/metainfo/$app_id.metainfo.xml" \
    "./usr/share/icons/hicolor/scalable/apps/$app_id.svg" \
    ./usr/share/man/man1/vorpa-sms.1.gz ./usr/share/man/man1/vorpa-sim.1.gz \
    ./usr/share/man/man1/vorpa-cli.1.gz \
    ./usr/share/doc/vorpa-sms/examples/sample-data.json; do
    grep -qxF "$file" "$work/contents" || fail "$file is not in the package"
done

depends="$(dpkg-deb --field "$deb" Depends)"
echo "Depends: $depends"
for library in libqt6widgets6 libqt6gui6 libqt6core6 libcurl4 libpcre2-8-0 libc6 qt6-wayland \
    fonts-arphic-uming; do
    grep -q "\b$library\b" <<<"$depends" || fail "Depends lacks $library"
done
[ "$(dpkg-deb --field "$deb" Package)" = vorpa-sms ] || fail "package name"

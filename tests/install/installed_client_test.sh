#!/usr/bin/env bash
# Installs into a scratch DESTDIR as `cmake --install` does for a user, then runs what was
# installed: the command line of vorpa-sms, vorpa-sim with the example data, and the client
# up to its window and back (closed with Esc, as a user closes it) on a private X server.
#   installed_client_test.sh CMAKE BUILD_DIR APP_ID VERSION
set -euo pipefail
cmake="$1"
build="$2"
app_id="$3"
version="$4"

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAILED: $*" >&2
    exit 1
}

DESTDIR="$work/root" "$cmake" --install "$build" --prefix /usr >"$work/install.log"
usr="$work/root/usr"

# What a user gets, and nothing of the build tree.
expected=(
    bin/vorpa-sms
    bin/vorpa-sim
    bin/vorpa-cli
    "share/applications/$app_id.desktop"
    "share/metainfo/$app_id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$app_id.svg"
    share/man/man1/vorpa-sms.1.gz
    share/man/man1/vorpa-sim.1.gz
    share/man/man1/vorpa-cli.1.gz
    share/doc/vorpa-sms/examples/sample-data.json
)
(cd "$work/root" && find . -type f | sed 's|^\./usr/||' | sort) >"$work/files"
printf '%s\n' "${expected[@]}" | sort >"$work/expected"
diff -u "$work/expected" "$work/files" || fail "installed files differ from the list"
echo "installed files:"
sed 's/^/  /' "$work/files"

# The command line needs no display: run it with none.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb
            XDG_CONFIG_HOME="$work/config" HOME="$work/home")
[ "$("${no_display[@]}" "$usr/bin/vorpa-sms" --version)" = "vorpa-sms $version" ] ||
    fail "--version"
help="$("${no_display[@]}" "$usr/bin/vorpa-sms" --help)"
grep -q -- '--service-url' <<<"$help" || fail "--help lists no --service-url"
grep -qF "This run uses: $usr/bin/pz.ini" <<<"$help" || fail "--help names another pz.ini"
status=0
"${no_display[@]}" "$usr/bin/vorpa-sms" --service-url ftp://example.com 2>"$work/refused" ||
    status=$?
[ "$status" = 2 ] || fail "a refused URL ends with status $status, not 2"
grep -q 'not an http' "$work/refused" || fail "no clear message for a refused URL"
"${no_display[@]}" "$usr/bin/vorpa-sim" --help | grep -q -- '--data' || fail "vorpa-sim --help"

# vorpa-sim with the installed example data, on a free loopback port.
mkfifo "$work/sim.out"
"$usr/bin/vorpa-sim" --bind 127.0.0.1 --port 0 \
    --data "$usr/share/doc/vorpa-sms/examples/sample-data.json" >"$work/sim.out" &
pids+=($!)
exec 4<"$work/sim.out"
read -r -t 30 serving <&4 || fail "vorpa-sim did not start"
cat <&4 >"$work/sim.log" &
pids+=($!)
url="${serving##* }"
[[ "$url" == http://127.0.0.1:* ]] || fail "vorpa-sim said: $serving"

# The installed vorpa-cli against it: no display, no Qt; log in, rent, release, log out.
cli=(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_STATE_HOME="$work/state"
     "$usr/bin/vorpa-cli" --service-url "$url")
printf 'alice-pass\n' | "${cli[@]}" login alice >/dev/null || fail "vorpa-cli login"
number="$("${cli[@]}" rent --project 2001)" || fail "vorpa-cli rent"
[[ "$number" =~ ^1[0-9]{10}$ ]] || fail "vorpa-cli rented \"$number\""
"${cli[@]}" release 2>/dev/null || fail "vorpa-cli release"
"${cli[@]}" logout 2>/dev/null || fail "vorpa-cli logout"
[ ! -e "$work/state/vorpa-sms/cli-session" ] || fail "logout left the session file"
if ldd "$usr/bin/vorpa-cli" | grep -q libQt; then fail "vorpa-cli links Qt"; fi
# libcurl is loaded by the first exchange (as the rental above did), never at start-up.
for program in vorpa-sms vorpa-cli; do
    if readelf -d "$usr/bin/$program" | grep NEEDED | grep -q libcurl; then
        fail "$program links libcurl"
    fi
done
echo "vorpa-cli: rented and released $number"

# A private X server; it writes its display number once it takes connections.
mkfifo "$work/display"
Xvfb -displayfd 5 -nolisten tcp -screen 0 1024x768x24 5>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
read -r -t 30 display <"$work/display" || fail "Xvfb did not start"

export DISPLAY=":$display"
QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" HOME="$work/home" \
    timeout 60 "$usr/bin/vorpa-sms" --service-url "$url" 2>"$work/client.log" &
client=$!
pids+=("$client")
window="$(timeout 30 xdotool search --sync --onlyvisible --name 'Vorpa' | head -n 1)" ||
    fail "no window appeared: $(cat "$work/client.log")"
echo "window $window: $(xdotool getwindowname "$window")"
[ ! -e "$usr/bin/pz.ini" ] && [ ! -e "$work/config" ] || fail "pz.ini was touched at start"
client_pid="$(xdotool getwindowpid "$window")"
[ -r "/proc/$client_pid/maps" ] || fail "cannot see the client's memory map (pid \"$client_pid\")"
grep -q libQt6Widgets "/proc/$client_pid/maps" || fail "pid $client_pid is not the client"
if grep -q libcurl "/proc/$client_pid/maps"; then fail "libcurl was loaded before any exchange"; fi

xdotool windowfocus --sync "$window"
xdotool key Escape
status=0
wait "$client" || status=$?
[ "$status" = 0 ] || fail "the client ended with status $status: $(cat "$work/client.log")"
echo "client closed with status 0"

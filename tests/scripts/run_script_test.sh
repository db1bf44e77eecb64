#!/usr/bin/env bash
# scripts/run.sh in a scratch tree: scripts/deps.sh and cmake are stand-ins that only note they
# ran, build/sim/vorpa-sim is the real simulator, and build/app/vorpa-sms a stand-in client that
# notes the service address it was given.
#   run_script_test.sh RUN_SH VORPA_SIM
set -euo pipefail
run_sh="$1"
sim_bin="$2"

work="$(mktemp -d)"
other=""
cleanup() {
    if [ -n "$other" ]; then kill "$other" 2>/dev/null || true; wait "$other" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/tree/scripts" "$work/tree/build/sim" "$work/tree/build/app" "$work/bin"
cp "$run_sh" "$work/tree/scripts/run.sh"
printf '#!/bin/sh\necho deps >> "%s/built"\n' "$work" > "$work/tree/scripts/deps.sh"
printf '#!/bin/sh\necho cmake >> "%s/built"\n' "$work" > "$work/bin/cmake"
ln -s "$sim_bin" "$work/tree/build/sim/vorpa-sim"
printf '#!/bin/sh\necho "$VORPA_SERVICE_URL" > "%s/client"\n' "$work" > "$work/tree/build/app/vorpa-sms"
chmod +x "$work/tree/scripts/deps.sh" "$work/bin/cmake" "$work/tree/build/app/vorpa-sms"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM PATH="$work/bin:$PATH" "$@" \
        bash "$work/tree/scripts/run.sh" 2>&1
}
# Waits (bounded) until the simulator's log names its address; prints the port.
port_in() {
    for _ in $(seq 1 100); do
        p="$(sed -n 's|^vorpa-sim serving http://127.0.0.1:\([0-9]*\)$|\1|p' "$1")"
        if [ -n "$p" ]; then echo "$p"; return 0; fi
        sleep 0.1
    done
    return 1
}

# 1. No display: says which variables are missing, before building or starting anything.
if out="$(run VORPA_SIM_PORT=0)"; then fail "run.sh went on without a display: $out"; fi
grep -q "DISPLAY" <<<"$out" && grep -q "WAYLAND_DISPLAY" <<<"$out" ||
    fail "no word of the missing display: $out"
[ ! -e "$work/built" ] || fail "built without a display"
[ ! -e "$work/client" ] || fail "client started without a display"

# 2. The port is taken (here by another vorpa-sim): stop, naming the port; no client.
"$sim_bin" --bind 127.0.0.1 --port 0 > "$work/other.log" 2>&1 &
other=$!
taken="$(port_in "$work/other.log")" || fail "the other simulator did not start"
if out="$(run DISPLAY=:99 VORPA_SIM_PORT="$taken")"; then
    fail "run.sh accepted another program's listener: $out"
fi
grep -q "port $taken" <<<"$out" || fail "the message does not name port $taken: $out"
[ ! -e "$work/client" ] || fail "client started against another program's listener"

# 3. A free port: the client gets the address of run.sh's own simulator, which stops with it.
out="$(run DISPLAY=:99 VORPA_SIM_PORT=0)" || fail "run.sh failed on a free port: $out"
url="$(cat "$work/client")"
own="${url##*:}"
[[ "$url" == "http://127.0.0.1:$own" && "$own" != "$taken" && "$own" -gt 0 ]] ||
    fail "client was given $url"
if (exec 3<>"/dev/tcp/127.0.0.1/$own") 2>/dev/null; then
    fail "run.sh's simulator still listens after the client ended"
fi

echo "run_script_test: 3 passed, 0 failed"

#!/usr/bin/env bash
# Builds the client and the local service, starts vorpa-sim on 127.0.0.1 and the client
# against it. Closing the client stops the service.
#   VORPA_SIM_PORT=8080 (default)   the port vorpa-sim listens on (0: any free port)
#   VORPA_SMS_DELAY=12 (default)    seconds until a rented number receives its SMS
set -euo pipefail
cd "$(dirname "$0")/.."

# The client is a desktop window: without a display Qt could only abort, after the build.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "scripts/run.sh: no display to show the client on: neither DISPLAY (X11) nor" \
        "WAYLAND_DISPLAY (Wayland) is set. Run it in a desktop session, or under a virtual" \
        "X server (xvfb-run scripts/run.sh)." >&2
    exit 1
fi

scripts/deps.sh
launcher=()
if command -v ccache >/dev/null 2>&1; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORPA_WERROR=ON "${launcher[@]}"
cmake --build build -j"$(nproc)" --target vorpa-sms vorpa-sim

port="${VORPA_SIM_PORT:-8080}"
log="$(mktemp)"
build/sim/vorpa-sim --bind 127.0.0.1 --port "$port" --sms-delay "${VORPA_SMS_DELAY:-12}" \
    > >(tee "$log") 2>&1 &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true; rm -f "$log"' EXIT

# Our vorpa-sim prints its address once it listens. Whatever else may answer on the port is not
# it: the client starts only against the address our own, still running, simulator printed.
url=""
for _ in $(seq 1 100); do
    url="$(sed -n 's|^vorpa-sim serving \(http://[^ ]*\)$|\1|p' "$log" | head -n 1)"
    if [ -n "$url" ] || ! kill -0 "$sim" 2>/dev/null; then break; fi
    sleep 0.1
done
if [ -z "$url" ] || ! kill -0 "$sim" 2>/dev/null; then
    echo "scripts/run.sh: vorpa-sim could not listen on 127.0.0.1 port $port; another program" \
        "may be using that port. Stop it, or choose another port: VORPA_SIM_PORT=8081" \
        "scripts/run.sh" >&2
    exit 1
fi

VORPA_SERVICE_URL="$url" build/app/vorpa-sms

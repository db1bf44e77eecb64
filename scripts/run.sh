#!/usr/bin/env bash
# Builds the client and the local service, starts vorpa-sim on 127.0.0.1 and the client
# against it. Closing the client stops the service.
#   VORPA_SIM_PORT=8080 (default)   the port vorpa-sim listens on
#   VORPA_SMS_DELAY=12 (default)    seconds until a rented number receives its SMS
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target vorpa-sms vorpa-sim

port="${VORPA_SIM_PORT:-8080}"
build/sim/vorpa-sim --bind 127.0.0.1 --port "$port" --sms-delay "${VORPA_SMS_DELAY:-12}" &
sim=$!
trap 'kill "$sim" 2>/dev/null || true; wait "$sim" 2>/dev/null || true' EXIT

# Wait until the service answers before the window comes up.
for _ in $(seq 1 100); do
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    kill -0 "$sim" 2>/dev/null || { echo "vorpa-sim did not start" >&2; exit 1; }
    sleep 0.1
done

VORPA_SERVICE_URL="http://127.0.0.1:$port" build/app/vorpa-sms

#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Trephine and starts it: the local web service on
# loopback and the app in a window, pointed at that service. Extra arguments go to the app
# (for example --headless --frames 600 where no display is available).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
"$root/scripts/build.sh"
data="${TREPHINE_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/trephine}"
mkdir -p "$data"
port="${TREPHINE_SERVICE_PORT:-8765}"
service_pid=""
if [ -x "$root/build/trephine-service" ]; then
  "$root/build/trephine-service" --port "$port" --db "$data/service.sqlite" >"$data/service.log" 2>&1 &
  service_pid=$!
  trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true' EXIT
fi
exec_args=(--set "webServiceBaseUrl=http://127.0.0.1:$port/wp-json/plugin-tarvessa-api/v1/" "$@")
"$root/build/desktop/trephine" "${exec_args[@]}"

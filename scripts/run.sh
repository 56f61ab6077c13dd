#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds Trephine and starts it: the local web service on
# loopback and the app in a window, pointed at that service. Extra arguments go to the app
# (for example --headless --frames 600 where no display is available).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

headless=false
for a in "$@"; do [ "$a" = "--headless" ] && headless=true; done
if ! $headless && [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): run './scripts/run.sh --headless --frames 600', or under a virtual display: xvfb-run -s \"-screen 0 1280x720x24\" ./scripts/run.sh" >&2
  exit 2
fi

"$root/scripts/deps.sh"
"$root/scripts/build.sh"
data="${TREPHINE_DATA:-${XDG_DATA_HOME:-$HOME/.local/share}/trephine}"
mkdir -p "$data"
port="${TREPHINE_SERVICE_PORT:-8765}"

# Whether something answers on the service's port (a service another run.sh started).
answers() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

service_pid=""
if answers; then
  echo "run.sh: using the web service already answering on 127.0.0.1:$port" >&2
elif [ -x "$root/build/trephine-service" ]; then
  # Its media folders hold the pictures it serves (the quiz's topic pictures among them) and the
  # lesson clips the build renders.
  "$root/build/trephine-service" --port "$port" --db "$data/service.sqlite" --media "$root/service/media" \
    --media "$root/build/generated" >>"$data/service.log" 2>&1 &
  service_pid=$!
  trap '[ -n "$service_pid" ] && kill "$service_pid" 2>/dev/null || true' EXIT
  # The app asks the service for its lists as soon as it starts: give it a moment to listen.
  for _ in $(seq 50); do answers && break; sleep 0.1; done
fi
media="http://127.0.0.1:$port/media"
exec_args=(--set "webServiceBaseUrl=http://127.0.0.1:$port/wp-json/plugin-tarvessa-api/v1/"
           --set "quizTopicPictures.overview=$media/quiz/overview.png"
           --set "quizTopicPictures.radiology=$media/quiz/radiology.png"
           --set "quizTopicPictures.craniotomy=$media/quiz/craniotomy.png" "$@")
"$root/build/desktop/trephine" "${exec_args[@]}"

#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the app need; skips those already present.
#   --aarch64  also the aarch64 cross-build's: the cross compiler, user-mode emulation to run its
#              tests, and the arm64 (multiarch) development packages of everything without a window
set -euo pipefail
cross=0
for arg in "$@"; do
  case "$arg" in
    --aarch64) cross=1 ;;
    *) echo "usage: $0 [--aarch64]" >&2; exit 2 ;;
  esac
done
packages=(
  build-essential cmake ninja-build ccache pkg-config git python3
  libpugixml-dev nlohmann-json3-dev libsodium-dev libsqlite3-dev libutf8proc-dev
  libcpp-httplib-dev libmicrohttpd-dev libcurl4-openssl-dev libssl-dev
  libsdl2-dev libsecret-1-dev libegl-dev libgl-dev libegl1-mesa-dev libgl1-mesa-dri libstb-dev libtinygltf-dev fonts-dejavu-core
  xdg-utils libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth
  dbus-daemon gnome-keyring
  mricron-data libnifti2-dev libopenvdb-dev libboost-dev libmeshoptimizer-dev
  libopencv-dev libcairo2-dev libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
)
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
if [ "$cross" = 1 ]; then
  # The cross tree builds no desktop runtime and no asset programs (it takes the native build's
  # generated assets), so it needs only the libraries of the engine, the behaviour, the local
  # service and the tests; header-only and architecture-independent ones come from the list above.
  packages+=(g++-aarch64-linux-gnu qemu-user
    libpugixml-dev:arm64 libsodium-dev:arm64 libsqlite3-dev:arm64 libutf8proc-dev:arm64
    libcpp-httplib-dev:arm64 libmicrohttpd-dev:arm64 libcurl4-openssl-dev:arm64 libssl-dev:arm64
    libgtest-dev:arm64 libgmock-dev:arm64
    libavformat-dev:arm64 libavcodec-dev:arm64 libavutil-dev:arm64 libswscale-dev:arm64 libswresample-dev:arm64)
  if ! dpkg --print-foreign-architectures | grep -qx arm64; then
    $sudo dpkg --add-architecture arm64
    $sudo apt-get update -q
  fi
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the app need; skips those already present.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config git python3
  libpugixml-dev nlohmann-json3-dev libsodium-dev libsqlite3-dev libutf8proc-dev
  libcpp-httplib-dev libmicrohttpd-dev libcurl4-openssl-dev libssl-dev
  libsdl2-dev libsecret-1-dev libegl-dev libgl-dev libegl1-mesa-dev libgl1-mesa-dri libstb-dev libtinygltf-dev fonts-dejavu-core
  xdg-utils libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev xvfb xauth
  dbus-daemon gnome-keyring
  mricron-data libnifti2-dev libopenvdb-dev libboost-dev libmeshoptimizer-dev
  libopencv-dev libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"

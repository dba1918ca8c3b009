#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing ParkPilot need.
# As root it installs what is missing; otherwise it prints the exact command and fails.
#   tools/deps.sh            what CI and every developer need
#   tools/deps.sh --content  also the content tools that regenerate the shipped models
#                            (docs/MODELS.md); CI never installs them
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ pkg-config
  lld  # the linker of every tree (ld.lld; CMakeLists.txt falls back to GNU ld without it)
  libsdl2-dev libsdl2-ttf-dev
  libgles-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  # libcurl4-openssl-dev: curl's header at build time; the game opens libcurl4 at run time
  libbullet-dev nlohmann-json3-dev libsqlite3-dev libcurl4-openssl-dev zlib1g-dev
  libstb-dev libglm-dev libimgui-dev libtinygltf-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  fonts-comfortaa fonts-droid-fallback
  # the fuzz targets (tools/fuzz.sh: clang, libFuzzer, lld) in CI
  clang-14 libclang-rt-14-dev lld-14
)

# Content tools: Blender and the numpy its glTF exporter needs (tools/models/*.py). The
# exported models are committed, so building and running the game never needs them.
CONTENT_PACKAGES=(blender python3-numpy)
[ "${1:-}" = "--content" ] && PACKAGES+=("${CONTENT_PACKAGES[@]}")

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing missing packages: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "Missing Debian packages. Install them with:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

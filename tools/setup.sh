#!/usr/bin/env bash
# Installs every Debian package that building, running and testing the game need, and the icon
# set the asset pipeline takes its pictograms from (npm, under build/icons).
# A no-op when everything is already installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-16 libclang-rt-16-dev lld
  libsdl2-dev libsdl2-image-dev libpng-dev libsdl2-ttf-dev libepoxy-dev
  libopenal-dev libsndfile1-dev libphysfs-dev libtheora-dev libogg-dev
  nlohmann-json3-dev libpugixml-dev libcurl4-openssl-dev libssl-dev libfmt-dev librsvg2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl1-mesa-dri libegl-mesa0 libglx-mesa0 mesa-utils xvfb xauth
  fonts-dejavu-core fonts-noto-core fonts-noto-cjk
  python3 imagemagick
  openjdk-17-jdk-headless
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
# npm installs the icon set; a Node.js that brings its own npm is as good as Debian's.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  # Slim Debian images leave out the manual folders, where the JDK's install step links its
  # manual pages: without the folder that step fails.
  "${sudo_cmd[@]}" mkdir -p /usr/share/man/man1
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The Game Icons set (CC BY 3.0), a fixed version so every build draws the same pictures.
icon_set_version=1.2.4
icon_dir="$root/build/icons"
icon_pkg="$icon_dir/node_modules/@iconify-json/game-icons/package.json"
if ! grep -q "\"version\": \"$icon_set_version\"" "$icon_pkg" 2>/dev/null; then
  echo "setup: installing the icon set @iconify-json/game-icons@$icon_set_version"
  mkdir -p "$icon_dir"
  npm install --prefix "$icon_dir" --no-save --no-audit --no-fund --loglevel=error \
    "@iconify-json/game-icons@$icon_set_version"
fi

#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: when all are
# present it only asks dpkg, which takes a fraction of a second.
set -euo pipefail

packages=(
  # toolchain
  clang lld g++ cmake ninja-build ccache pkg-config libclang-rt-14-dev
  # platform layer
  libsdl2-dev libgl-dev libegl-dev libepoxy-dev libx11-dev
  libsdl2-2.0-0 libgl1-mesa-dri libegl1 libegl-mesa0 libopengl0 libglvnd0 libgl1 libglx-mesa0
  # the desktop opener url_open starts (without it every open is reported as an error)
  xdg-utils
  # formats and services
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libgif-dev libfreetype-dev
  libjson-c-dev libzip-dev libogg-dev libvorbisidec-dev libpcre2-dev
  libbox2d-dev libcurl4-openssl-dev libmpg123-dev libutf8proc-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev liblua5.4-dev
  # the layout every C and C++ source keeps (.clang-format; scripts/check_format.sh)
  clang-format
  # test data and display for manual runs; xwininfo (x11-utils) reads window titles back in tests
  fonts-dejavu-core vorbis-tools xvfb xauth locales zenity x11-utils
  # independent network peers for the socket tests
  python3 python3-websockets
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null || true)
  [[ "$status" == ii* ]] || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A second locale for the locale-independence tests.
if ! locale -a 2>/dev/null | grep -qi '^de_DE.utf8$'; then
  SUDO=""
  [[ $(id -u) -eq 0 ]] || SUDO="sudo"
  if [[ -f /etc/locale.gen ]]; then
    $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null 2>&1 || true
  fi
fi
echo "setup: all packages present"

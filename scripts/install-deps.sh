#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Kestrava need.
# Idempotent: packages already present are not touched, and apt-get runs only when one is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache git
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-qpa-plugins libgl-dev libfontconfig-dev
  nlohmann-json3-dev rapidjson-dev libspdlog-dev libfmt-dev
  libcurl4-openssl-dev libssl-dev ca-certificates
  libqcustomplot-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 tzdata fonts-dejavu-core xvfb xauth
  xdotool x11-apps desktop-file-utils
  zip unzip clang-format
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

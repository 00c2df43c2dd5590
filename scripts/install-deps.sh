#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: asks apt only for what is missing, and refreshes the package
# lists only when something has to be installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev qt6-qpa-plugins qt6-image-formats-plugins
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libglib2.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-tools
  gstreamer1.0-pulseaudio
  libxcb1-dev libxcb-keysyms1-dev libx11-dev
  xvfb xauth xdotool x11-utils imagemagick
  sox libsox-fmt-mp3 lame
  dbus dbus-x11 playerctl desktop-file-utils librsvg2-bin
  ccache
  fonts-liberation
  libqt6sql6-sqlite sqlite3 libsqlite3-dev
  gstreamer1.0-libav
  fuse3 libfuse3-dev
  qt6-wayland xdg-desktop-portal
  pulseaudio pulseaudio-utils
  # make package (cpack runs dpkg-shlibdeps and file) and the package checks
  dpkg-dev file lintian appstream man-db bsdextrautils libglib2.0-bin
  libfftw3-dev
  libxxhash-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "install-deps: need root or sudo to install: ${missing[*]}" >&2
    exit 1
  fi
  SUDO=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
echo "install-deps: installing ${missing[*]}"
"${SUDO[@]}" apt-get update -qq
if ! "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  # Retry one by one so the failing package is named.
  for p in "${missing[@]}"; do
    if ! "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "$p"; then
      echo "install-deps: FAILED to install package: $p" >&2
      exit 1
    fi
  done
fi

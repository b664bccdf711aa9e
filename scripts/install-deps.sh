#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Plattero needs.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libpoppler-private-dev zlib1g-dev libpng-dev libtiff-dev libmagick++-dev
  nettle-dev libfontconfig-dev
  libharfbuzz-dev libfreetype-dev libfribidi-dev
  librsvg2-dev libcairo2-dev libemf2svg-dev libwmf-dev
  parallel python3 locales
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-image-formats-plugins
  libgtest-dev libgmock-dev
  qpdf poppler-utils mupdf-tools imagemagick ghostscript libnss3-tools openssl
  xvfb xauth
  fonts-liberation fonts-dejavu-core fonts-wqy-zenhei fonts-urw-base35
  fonts-noto-core fonts-noto-cjk poppler-data
  # The installation and the Debian package: icons, manual pages, the package and its checks, and
  # the shells whose completions are tried.
  qt6-svg-dev help2man dpkg-dev lintian desktop-file-utils appstream man-db zsh fish
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests check that numbers written into documents ignore the user's locale, in one that
# writes decimal commas.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  if ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen > /dev/null
  fi
  $SUDO locale-gen > /dev/null
fi

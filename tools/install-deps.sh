#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and only those that are missing.
# `make test` and CI both start here, so a fresh Debian 12 machine needs nothing else.
set -euo pipefail

packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev libncurses-dev
          libpng-dev zlib1g-dev libgif-dev clang-14 libclang-rt-14-dev console-setup-linux ncurses-term
          clang-format-14 mandoc dpkg-dev man-db)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and only those that are missing,
# then the browser test's npm packages where npm is there. `make test` and CI both start here, so
# a fresh Debian 12 machine needs nothing else.
set -euo pipefail

packages=(cmake g++ make pkg-config libgtest-dev libgmock-dev libvterm-dev libncurses-dev
          libpng-dev zlib1g-dev libgif-dev clang-14 libclang-rt-14-dev console-setup-linux ncurses-term
          clang-format-14 mandoc dpkg-dev man-db emscripten chromium libsixel-dev
          lintian openssh-server openssh-client qemu-system-x86 busybox-static cpio)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  # Debian's emscripten depends on "nodejs", which a node already installed from elsewhere as that
  # package (node 20 with its own npm) satisfies; Debian's node 18 comes only where there is none.
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The browser test's packages, pinned by tests/web/package-lock.json: puppeteer-core, which drives
# the Chromium installed above and downloads no browser of its own. Installed again only when the
# lock file changed.
web_tests="$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/web" && pwd)"
if command -v npm >/dev/null 2>&1; then
  if [ ! -f "$web_tests/node_modules/.package-lock.json" ] ||
     [ "$web_tests/package-lock.json" -nt "$web_tests/node_modules/.package-lock.json" ]; then
    echo "installing the browser test's npm packages in tests/web"
    npm ci --prefix "$web_tests" --no-audit --no-fund --loglevel=error
  fi
else
  echo "npm not found: the page's browser test is left out"
fi

#!/usr/bin/env bash
# Makes the initramfs in which the console test boots Debian's kernel: busybox, the demo with the
# shared libraries it loads and its compiled pictures, and an init that plays the demo once on the
# first virtual console with TERM=linux, tells the first serial port when it starts and how it
# ended, and powers the machine off.
#
#   console-initramfs.sh OUTPUT DEMO PICTURES [DEMO-ARGUMENTS...]
#
# OUTPUT is written as a gzip-compressed cpio archive (newc). Needs busybox and cpio.
set -euo pipefail

if [ $# -lt 3 ]; then
  echo "usage: $0 OUTPUT DEMO PICTURES [DEMO-ARGUMENTS...]" >&2
  exit 2
fi
output="$1"
demo="$2"
pictures="$3"
shift 3

busybox="$(command -v busybox || true)"
if [ -z "$busybox" ]; then
  echo "$0: busybox not found (Debian: busybox-static)" >&2
  exit 3
fi
if ! command -v cpio >/dev/null 2>&1; then
  echo "$0: cpio not found" >&2
  exit 3
fi

root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{bin,dev,proc,sys,pictures}

# A program and every shared library that it loads, each at the path the loader looks for it.
copy_with_libraries() {
  local program="$1" target="$2"
  cp "$program" "$root/$target"
  { ldd "$program" 2>/dev/null || true; } | awk '/=> \// { print $3 } /^\t\// { print $1 }' | while read -r library; do
    mkdir -p "$root/$(dirname "$library")"
    cp -L "$library" "$root/$library"
  done
}

copy_with_libraries "$busybox" bin/busybox
copy_with_libraries "$demo" bin/quiet-rain
cp "$pictures"/*.raw "$root/pictures/"

# The demo's arguments, each quoted for the init's shell.
arguments=""
for argument in "$@"; do
  arguments+=" '${argument//\'/\'\\\'\'}'"
done

cat >"$root/init" <<EOF
#!/bin/busybox sh
/bin/busybox --install -s /bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
cd /pictures
echo "quiet-rain: start" >/dev/ttyS0
# A session of its own with the console as its controlling terminal, as a login shell has it.
TERM=linux setsid -c /bin/quiet-rain$arguments </dev/tty1 >/dev/tty1 2>&1
echo "quiet-rain: status \$?" >/dev/ttyS0
poweroff -f
EOF
chmod +x "$root/init"

(cd "$root" && find . | cpio -o -H newc --quiet) | gzip -1 >"$output"

#!/usr/bin/env bash
# Gives the path of Debian's kernel for the console test: the kernel that the metapackage
# linux-image-amd64 depends on now, downloaded with apt-get and unpacked from its package into
# FOLDER (only the kernel image; nothing is installed on the machine). A kernel already unpacked
# there is taken as it is, so the download happens once per build tree.
#
#   debian-kernel.sh FOLDER
#
# Prints the kernel's path; exits 3 with the reason on the standard error stream where it cannot
# be had (no apt-get, no network, no such package).
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 FOLDER" >&2
  exit 2
fi
folder="$1"
mkdir -p "$folder"

# Tests that start at once share the one download.
exec 9>"$folder/.lock"
flock 9

kernel="$(find "$folder" -maxdepth 1 -name 'vmlinuz-*' -print -quit)"
if [ -n "$kernel" ]; then
  echo "$kernel"
  exit 0
fi

for tool in apt-get apt-cache dpkg-deb; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$0: $tool not found: not a Debian system" >&2
    exit 3
  fi
done

package="$(apt-cache depends linux-image-amd64 2>/dev/null |
           awk '$1 == "Depends:" && $2 ~ /^linux-image-/ { print $2; exit }')"
if [ -z "$package" ]; then
  echo "$0: apt knows no linux-image-amd64 here (apt-get update may be needed)" >&2
  exit 3
fi

download="$(mktemp -d "$folder/download.XXXXXX")"
trap 'rm -rf "$download"' EXIT
# apt-get download writes into the current folder; as root it warns that its sandbox user
# cannot write there, which does not matter.
if ! (cd "$download" && apt-get download -q "$package" >"$download/log" 2>&1); then
  echo "$0: apt-get download $package failed: $(tail -n 1 "$download/log")" >&2
  exit 3
fi
dpkg-deb --fsys-tarfile "$download"/"$package"_*.deb |
  tar -x -C "$download" --wildcards './boot/vmlinuz-*'
image="$(find "$download/boot" -name 'vmlinuz-*' -print -quit)"
if [ -z "$image" ]; then
  echo "$0: no kernel image in $package" >&2
  exit 3
fi
mv "$image" "$folder/"
echo "$folder/$(basename "$image")"

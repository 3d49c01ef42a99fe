#!/usr/bin/env bash
# Lays out every C++ file of the tree with clang-format-14 and the tree's .clang-format.
#   tools/format.sh           rewrites the files in place (make format)
#   tools/format.sh --check   changes nothing; fails and names the files that differ (a test)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
formatter="${CLANG_FORMAT:-clang-format-14}"
if ! command -v "$formatter" >/dev/null 2>&1; then
  echo "format.sh: $formatter not found (make test installs the package clang-format-14)" >&2
  exit 2
fi

folders=(pc console terminal platform simulation timing scenes sequencer cli tools tests bench)
mapfile -t files < <(find main.cpp "${folders[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

if [ "${1:-}" = "--check" ]; then
  "$formatter" --dry-run --Werror "${files[@]}"
  echo "format.sh: ${#files[@]} files follow .clang-format"
else
  "$formatter" -i "${files[@]}"
fi

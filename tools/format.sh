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

folders=(pc console images terminal platform simulation timing scenes sequencer cli raster web capture tools tests bench)
# The browser test's node packages (tests/web/node_modules) are not the tree's own.
mapfile -t files < <(find main.cpp "${folders[@]}" -name node_modules -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print | sort)

if [ "${1:-}" = "--check" ]; then
  "$formatter" --dry-run --Werror "${files[@]}"
  echo "format.sh: ${#files[@]} files follow .clang-format"
else
  "$formatter" -i "${files[@]}"
fi

#!/usr/bin/env bash
# Installs the built program into a temporary folder (stripped, as shipped) and prints the
# size of the install and of its largest parts. Usage: tools/install_size.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cmake --install "$build" --prefix "$out" --strip >/dev/null
total=$(du -sb "$out" | cut -f1)
echo "install: $total bytes ($(awk "BEGIN{printf \"%.2f\", $total/1e6}") MB)"
du -sb "$out/parkpilot" "$out/assets/Fonts" "$out"/assets/MainGame/* | sort -rn |
  sed "s|$out/||"

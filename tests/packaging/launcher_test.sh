#!/usr/bin/env bash
# The desktop launcher makes the program's folder under the configuration directory and starts
# the program there, with its arguments.
set -euo pipefail
launcher="$1"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/bin" "$tmp/home"
cp "$launcher" "$tmp/bin/"
# a stand-in for the program beside the launcher: says where it runs and what it was given
cat > "$tmp/bin/ovra-queue-manager" <<'STUB'
#!/bin/sh
echo "$PWD $*"
STUB
chmod +x "$tmp/bin/ovra-queue-manager"
got=$(cd / && HOME="$tmp/home" XDG_CONFIG_HOME= "$tmp/bin/ovra-queue-manager-desktop" --manager m)
[ "$got" = "$tmp/home/.config/ovra-queue-manager --manager m" ] || { echo "got: $got"; exit 1; }
got=$(HOME="$tmp/home" XDG_CONFIG_HOME="$tmp/xdg" "$tmp/bin/ovra-queue-manager-desktop")
[ "$got" = "$tmp/xdg/ovra-queue-manager " ] || { echo "got: $got"; exit 1; }

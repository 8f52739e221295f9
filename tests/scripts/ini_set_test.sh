#!/usr/bin/env bash
# The demo's settings file: only the keys that name the manager change between runs.
set -euo pipefail
ini_set="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
f="$dir/ovra-queue-manager.ini"
printf '[Defaults]\nRect=0010 0010 0900 0700\nauto connect=NO\nSplit Bar=300\n[Connection]\nManager Port=1\n' > "$f"
"$ini_set" "$f" "Manager List" "Last Connection" "127.0.0.1"
"$ini_set" "$f" "Defaults" "Auto Connect" "YES"
"$ini_set" "$f" "Connection" "Manager Port" "4242"
expected=$'[Defaults]\nRect=0010 0010 0900 0700\nAuto Connect=YES\nSplit Bar=300\n[Connection]\nManager Port=4242\n[Manager List]\nLast Connection=127.0.0.1'
if [ "$(cat "$f")" != "$expected" ]; then
    echo "unexpected settings file:"; cat "$f"; exit 1
fi

#!/usr/bin/env bash
# The install: every file where the desktop looks for it, and a desktop entry that validates.
set -euo pipefail
build="$1"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr > /dev/null
expected=(
    usr/bin/ovra-queue-manager
    usr/bin/ovra-queue-manager-desktop
    usr/bin/ovra-manager-sim
    usr/share/applications/ovra-queue-manager.desktop
    usr/share/icons/hicolor/scalable/apps/ovra-queue-manager.svg
    usr/share/doc/ovra-queue-manager/README.md
    usr/share/doc/ovra-queue-manager/ovra-manager-sim.md
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/ovra-queue-manager.png")
done
status=0
for f in "${expected[@]}"; do
    if [ ! -s "$root/$f" ]; then
        echo "missing: /$f"; status=1
    fi
done
for f in usr/bin/ovra-queue-manager usr/bin/ovra-queue-manager-desktop usr/bin/ovra-manager-sim; do
    [ -x "$root/$f" ] || { echo "not executable: /$f"; status=1; }
done
desktop-file-validate "$root/usr/share/applications/ovra-queue-manager.desktop" || status=1
# the PNGs are the size their folder says
for size in 16 256; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/ovra-queue-manager.png" |
        grep -q "$size x $size" || { echo "wrong size: ${size}x${size}"; status=1; }
done
exit $status

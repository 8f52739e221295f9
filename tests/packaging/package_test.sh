#!/usr/bin/env bash
# The Debian package: its files, dependencies read off the binaries, an unpack into a root of
# its own that holds what the install does, and a description as written.
set -euo pipefail
build="$1"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" > "$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
status=0
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6; do
    echo "$depends" | grep -q "$lib" || { echo "no dependency on $lib"; status=1; }
done
dpkg-deb -x "$deb" "$out/root"
for f in usr/bin/ovra-queue-manager usr/bin/ovra-queue-manager-desktop usr/bin/ovra-cli \
         usr/bin/ovra-manager-sim usr/share/man/man1/ovra-cli.1.gz \
         usr/share/applications/ovra-queue-manager.desktop \
         usr/share/icons/hicolor/48x48/apps/ovra-queue-manager.png \
         usr/share/man/man1/ovra-queue-manager.1.gz usr/share/man/man1/ovra-manager-sim.1.gz; do
    [ -e "$out/root/$f" ] || { echo "not in the package: /$f"; status=1; }
done
# The long description: no stray list separators of the build system, lines a terminal shows
# whole.
description=$(dpkg-deb -f "$deb" Description)
echo "$description" | grep -q ';' && { echo "stray semicolons in: $description"; status=1; }
echo "$description" | awk 'length > 80 { bad = 1 } END { exit !bad }' &&
    { echo "lines over 80 characters in: $description"; status=1; }
[ "$(echo "$description" | wc -l)" -gt 2 ] || { echo "one long line: $description"; status=1; }
exit $status

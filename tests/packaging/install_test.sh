#!/usr/bin/env bash
# The install: every file where the desktop looks for it, a desktop entry that validates, and
# manual pages that render cleanly and list the options each program itself lists.
set -euo pipefail
build="$1"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR="$root" cmake --install "$build" --prefix /usr > /dev/null
expected=(
    usr/bin/ovra-queue-manager
    usr/bin/ovra-queue-manager-desktop
    usr/bin/ovra-cli
    usr/bin/ovra-manager-sim
    usr/share/applications/ovra-queue-manager.desktop
    usr/share/icons/hicolor/scalable/apps/ovra-queue-manager.svg
    usr/share/doc/ovra-queue-manager/README.md
    usr/share/doc/ovra-queue-manager/ovra-manager-sim.md
    usr/share/man/man1/ovra-queue-manager.1.gz
    usr/share/man/man1/ovra-cli.1.gz
    usr/share/man/man1/ovra-manager-sim.1.gz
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
for f in usr/bin/ovra-queue-manager usr/bin/ovra-queue-manager-desktop usr/bin/ovra-cli \
         usr/bin/ovra-manager-sim; do
    [ -x "$root/$f" ] || { echo "not executable: /$f"; status=1; }
done
desktop-file-validate "$root/usr/share/applications/ovra-queue-manager.desktop" || status=1
# the PNGs are the size their folder says
for size in 16 256; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/ovra-queue-manager.png" |
        grep -q "$size x $size" || { echo "wrong size: ${size}x${size}"; status=1; }
done
# Each manual page renders without a warning, and its OPTIONS are the long options that the
# program's own --help prints, no more and no fewer.
for program in ovra-queue-manager ovra-cli ovra-manager-sim; do
    page="$root/usr/share/man/man1/$program.1.gz"
    [ -s "$page" ] || continue
    warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || { echo "$program.1: $warnings"; status=1; }
    shown=$(zcat "$page" | groff -man -Tutf8 -P-cbou 2>/dev/null |
        sed -n '/^OPTIONS/,/^[A-Z]/p' | grep -oE '^ +(-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+' |
        sort -u)
    listed=$(env -i "$root/usr/bin/$program" --help | grep -oE '^ +(-[a-z?], )*--[a-z-]+' |
        grep -oE -- '--[a-z-]+' | sort -u)
    if [ -z "$listed" ] || [ "$shown" != "$listed" ]; then
        echo "$program.1 shows the options:"; echo "$shown"
        echo "$program --help lists:"; echo "$listed"
        status=1
    fi
done
# ovra-cli's commands: the options each one's own --help lists are all in the page's COMMANDS.
cli="$root/usr/bin/ovra-cli"
described=$(zcat "$root/usr/share/man/man1/ovra-cli.1.gz" | groff -man -Tutf8 -P-cbou 2>/dev/null |
    sed -n '/^COMMANDS/,/^JSON/p')
for command in $(env -i "$cli" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }'); do
    for option in $(env -i "$cli" "$command" --help | sed -n '/^Options:/,/^$/p' |
                    grep -oE '^ +(-[a-z], )?--[a-z-]+' | grep -oE -- '--[a-z-]+'); do
        echo "$described" | grep -q -- "$option" ||
            { echo "ovra-cli.1: the $option of $command is not under COMMANDS"; status=1; }
    done
done
exit $status

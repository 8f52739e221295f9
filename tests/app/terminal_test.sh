#!/usr/bin/env bash
# The program on a terminal without a display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM):
# --help, --version and a bad option are answered, with their exit status, before any window
# is needed. Also: a write past a file-size limit fails instead of ending the program.
set -uo pipefail
bin="$1"
version="$2"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0

# runs the program with an empty environment; fills $out, $err and $rc
run() {
    env -i "$bin" "$@" > "$tmp/out" 2> "$tmp/err"
    rc=$?
    out=$(cat "$tmp/out")
    err=$(cat "$tmp/err")
}
fail() {
    echo "FAILED: $1"
    echo "  exit status $rc"
    echo "  stdout: $out"
    echo "  stderr: $err"
    status=1
}

run --help
[ $rc -eq 0 ] && [ -z "$err" ] || fail "--help"
case "$out" in
    "Usage: $bin [options]"*"--manager <HOST[:PORT]>"*) ;;
    *) fail "--help: the usage and the --manager option" ;;
esac
case "$out" in *"-platform"*) fail "--help lists Qt's options" ;; esac

run --help-all
[ $rc -eq 0 ] || fail "--help-all"
case "$out" in *"--manager <HOST[:PORT]>"*"--platform <NAME[:OPTIONS]>"*) ;; *) fail "--help-all: Qt's options" ;; esac

run --version
[ $rc -eq 0 ] && [ "$out" = "ovra-queue-manager $version" ] && [ -z "$err" ] || fail "--version"

# Qt's own options are let through to the application object
run -platform offscreen -style fusion --version
[ $rc -eq 0 ] && [ "$out" = "ovra-queue-manager $version" ] || fail "Qt's options before --version"

run --bogus
[ $rc -eq 1 ] && [ -z "$out" ] && [ "$err" = "ovra-queue-manager: Unknown option 'bogus'." ] ||
    fail "--bogus"

run --manager
[ $rc -eq 1 ] && [ "$err" = "ovra-queue-manager: Missing value after '--manager'." ] ||
    fail "--manager without a value"

run --manager render01:0
[ $rc -eq 1 ] &&
    [ "$err" = 'ovra-queue-manager: --manager wants HOST or HOST:PORT (a port from 1 to 65535), not "render01:0"' ] ||
    fail "--manager render01:0"

# Under `ulimit -f 0` every write to a file fails. Without SIGXFSZ ignored, the first one would
# end the program by that signal (exit status 153); ignored, it is a failed write.
(ulimit -f 0; exec env -i "$bin" --version > "$tmp/limited") 2> "$tmp/err"
rc=$?
out=""
err=$(cat "$tmp/err")
[ $rc -eq 0 ] || fail "--version into a file under a file-size limit"

exit $status

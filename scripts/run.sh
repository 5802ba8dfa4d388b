#!/bin/sh
# Builds Orvane+ and starts it. Installs the build packages first when they are missing (with sudo
# when not root). Without a display it starts a virtual X display and shows the program over VNC
# at localhost:5900, listening on the loopback interface only and guarded by a password made afresh
# for every start, printed once here. The X display itself takes only clients holding its cookie.
# Password file and cookie live in a private folder (mode 700, files 600) removed at the end.
set -eu

cd "$(dirname "$0")/.."
./scripts/build.sh

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
    exec ./build/src/app/orvane "$@"
fi

. ./scripts/packages.sh
# shellcheck disable=SC2086
./scripts/install-packages.sh $VNC_PACKAGES
display=":${ORVANE_XVFB_DISPLAY:-77}"
port="${ORVANE_VNC_PORT:-5900}"
xvfb=""
vnc=""
private=$(mktemp -d "${TMPDIR:-/tmp}/orvane-vnc.XXXXXX")
cleanup() {
    # shellcheck disable=SC2086
    [ -z "$vnc$xvfb" ] || kill $vnc $xvfb 2>/dev/null || true
    rm -rf "$private"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Random texts from the kernel. Secrets go to the tools on standard input, never on a command line
# (which every local user can read in the process list).
random_text() { LC_ALL=C tr -dc "$1" </dev/urandom | head -c "$2"; }
# VNC authentication uses the first 8 characters of a password and no more.
password=$(random_text 'A-Za-z0-9' 8)
printf '%s\n%s\ny\n' "$password" "$password" | x11vnc -storepasswd "$private/vncpasswd" >/dev/null 2>&1 || true
if [ ! -s "$private/vncpasswd" ]; then
    echo "Could not store the VNC password; not starting VNC." >&2
    exit 1
fi
export XAUTHORITY="$private/Xauthority"
: >"$XAUTHORITY"
chmod 600 "$XAUTHORITY"
echo "add $display MIT-MAGIC-COOKIE-1 $(random_text '0-9a-f' 32)" | xauth -q source -

Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp -auth "$XAUTHORITY" >/dev/null 2>&1 &
xvfb=$!
sleep 1
if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "Xvfb could not start display $display (in use? set ORVANE_XVFB_DISPLAY)." >&2
    exit 1
fi
x11vnc -display "$display" -auth "$XAUTHORITY" -localhost -rfbport "$port" -rfbauth "$private/vncpasswd" \
    -forever -shared -quiet >/dev/null 2>&1 &
vnc=$!
sleep 1
if ! kill -0 "$vnc" 2>/dev/null; then
    echo "x11vnc could not serve port $port (in use? set ORVANE_VNC_PORT)." >&2
    exit 1
fi
echo "No display found: Orvane+ is shown over VNC at localhost:$port (loopback only)."
echo "VNC password for this start only: $password"
echo "From another machine, tunnel it first: ssh -L $port:localhost:$port <this machine>"
DISPLAY="$display" ./build/src/app/orvane "$@"

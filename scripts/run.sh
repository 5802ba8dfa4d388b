#!/bin/sh
# Builds Orvane+ and starts it. Installs the build packages first when they are missing (with sudo
# when not root). Without a display it starts a virtual X display and shows the program over VNC
# at localhost:5900, listening on the loopback interface only.
set -eu

cd "$(dirname "$0")/.."
./scripts/build.sh

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    ./scripts/install-packages.sh xvfb x11vnc
    display=":${ORVANE_XVFB_DISPLAY:-77}"
    Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    sleep 1
    x11vnc -display "$display" -localhost -rfbport "${ORVANE_VNC_PORT:-5900}" -forever -shared -quiet \
        >/dev/null 2>&1 &
    vnc=$!
    trap 'kill $vnc $xvfb 2>/dev/null || true' EXIT INT TERM
    echo "No display found: Orvane+ is shown over VNC at localhost:${ORVANE_VNC_PORT:-5900} (loopback only)."
    echo "From another machine, tunnel it first: ssh -L 5900:localhost:5900 <this machine>"
    DISPLAY="$display" ./build/src/app/orvane "$@"
else
    exec ./build/src/app/orvane "$@"
fi

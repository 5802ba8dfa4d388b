#!/bin/sh
# Fails when a program loads a window library: Qt Widgets, Gui, Charts or OpenGL, or any X11,
# Wayland or OpenGL library they bring. Used for orvane-cli and orvane-simnode, which must start on a
# machine without any display library.
set -eu
status=0
for program in "$@"; do
    libraries=$(ldd "$program") || { echo "$program: ldd failed"; exit 1; }
    found=$(printf '%s\n' "$libraries" |
        grep -E 'libQt6(Widgets|Gui|Charts|OpenGL)|libX11|libxcb|libwayland|libGL|libEGL' || true)
    if [ -n "$found" ]; then
        echo "$program loads window libraries:"
        printf '%s\n' "$found"
        status=1
    else
        echo "$program: no window library"
    fi
done
exit $status

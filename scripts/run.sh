#!/bin/sh
# Builds Orvane+ and starts it. Installs the build packages first when they are missing (with sudo
# when not root). Without a display the program shows itself on VNC at localhost:5900.
set -eu

cd "$(dirname "$0")/.."

PACKAGES="cmake ninja-build g++ qt6-base-dev qt6-serialbus-dev libqt6serialbus6-bin libgtest-dev libgmock-dev libbenchmark-dev"

missing=""
for package in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
    $SUDO apt-get update
    # shellcheck disable=SC2086
    $SUDO apt-get install -y $missing
fi

cmake -S . -B build -G Ninja
cmake --build build
exec ./build/src/app/orvane "$@"

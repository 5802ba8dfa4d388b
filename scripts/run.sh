#!/bin/sh
# Builds Orvane+ and starts it. Installs the build packages first when they are missing (with sudo
# when not root). Without a display the program shows itself on VNC at localhost:5900.
set -eu

cd "$(dirname "$0")/.."

. ./scripts/packages.sh
# shellcheck disable=SC2086
./scripts/install-packages.sh $BUILD_PACKAGES

cmake -S . -B build -G Ninja
cmake --build build
exec ./build/src/app/orvane "$@"

#!/bin/sh
# Builds Orvane+ and runs every test. Installs the build packages first when they are missing
# (with sudo when not root). Widget tests run on Qt's offscreen platform; no display is needed.
set -eu
cd "$(dirname "$0")/.."
. ./scripts/packages.sh
# shellcheck disable=SC2086
./scripts/install-packages.sh $BUILD_PACKAGES
cmake -S . -B build -G Ninja
cmake --build build
cd build
ctest --output-on-failure -j2 --timeout 600

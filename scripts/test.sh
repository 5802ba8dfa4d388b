#!/bin/sh
# Builds Orvane+ and runs every test. Installs the build packages first when they are missing
# (with sudo when not root). Widget tests run on Qt's offscreen platform; no display is needed.
set -eu
cd "$(dirname "$0")/.."
./scripts/build.sh
cd build
ctest --output-on-failure -j2 --timeout 600

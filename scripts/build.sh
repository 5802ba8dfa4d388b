#!/bin/sh
# Installs the build packages that are missing (with sudo when not root) and builds everything into
# build/. Used by run.sh and test.sh.
set -eu
cd "$(dirname "$0")/.."
. ./scripts/packages.sh
# shellcheck disable=SC2086
./scripts/install-packages.sh $BUILD_PACKAGES
cmake -S . -B build -G Ninja
cmake --build build

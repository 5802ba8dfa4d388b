#!/bin/sh
# Builds the Debian package from a configured build folder (default build/), checks that it holds
# the three programs, their manual pages, the desktop entry, the icon, the copyright file and the
# changelog, runs lintian on it (any error or warning fails) and runs the packaged orvane-cli on
# the simulated bus. Prints the package's path and contents.
set -eu
cd "$(dirname "$0")/.."
. ./scripts/packages.sh
# shellcheck disable=SC2086
./scripts/install-packages.sh $PACKAGE_PACKAGES
build=${1:-build}
cmake -S . -B "$build" -G Ninja > /dev/null
cmake --build "$build" --target orvane orvane-cli orvane-simnode orvane-package-docs
rm -f "$build"/orvane_*.deb
(cd "$build" && cpack -G DEB > /dev/null)
deb=$(ls "$build"/orvane_*.deb)
echo "package: $deb"
dpkg-deb -c "$deb" | tee "$build/package-contents.txt"
for path in usr/bin/orvane usr/bin/orvane-cli usr/bin/orvane-simnode \
    usr/share/man/man1/orvane.1.gz usr/share/man/man1/orvane-cli.1.gz usr/share/man/man1/orvane-simnode.1.gz \
    usr/share/doc/orvane/copyright usr/share/doc/orvane/changelog.gz \
    usr/share/applications/orvane.desktop usr/share/icons/hicolor/256x256/apps/orvane.png \
    usr/share/orvane/eds/tova-analog-io.eds; do
    if ! grep -q " \./$path\$" "$build/package-contents.txt"; then
        echo "the package lacks /$path" >&2
        exit 1
    fi
done
echo "Depends: $(dpkg-deb -f "$deb" Depends)"

# The distribution's own checks: no error and no warning.
lintian --fail-on error,warning "$deb"

# The packaged tool runs, on the default simulated bus of an empty settings folder.
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb -x "$deb" "$unpacked"
"$unpacked/usr/bin/orvane-cli" --help > /dev/null
nodes=$(XDG_CONFIG_HOME="$unpacked" "$unpacked/usr/bin/orvane-cli" scan)
if [ "$(echo $nodes)" != "5 6" ]; then
    echo "the packaged orvane-cli found the nodes '$nodes', not 5 and 6" >&2
    exit 1
fi
echo "package checked"

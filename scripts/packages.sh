# The Debian 12 packages the build needs (sourced by run.sh, test.sh and .ci/run).
BUILD_PACKAGES="cmake ninja-build g++ qt6-base-dev qt6-serialbus-dev qt6-charts-dev libqt6serialbus6-bin libsocketcan2 libgtest-dev libgmock-dev libbenchmark-dev libtomlplusplus-dev nlohmann-json3-dev libinih-dev"
# What scripts/package.sh needs to build the Debian package, make its manual pages and check it.
PACKAGE_PACKAGES="dpkg-dev help2man lintian"
# Extra packages for the sanitizer and fuzz runs, and the peers the trace file tests read saved
# files with (tshark's question about capture rights is answered with its default).
CHECK_PACKAGES="clang libclang-rt-14-dev clang-format tshark can-utils"
# What scripts/run.sh needs to show the program over VNC on a machine without a display.
VNC_PACKAGES="xvfb x11vnc xauth"

// A virtualcan bus hosted in a process of its own: the qtbus test program started again with
// kVirtualCanHostOption and a device URL hosts the plugin's TCP server for that port (its first
// device does), answers every frame it hears with the same data on the next COB-ID, and says
// "hosting" on its standard output once its device is connected. Tests kill it to make the bus go.
#pragma once

#include <QString>

namespace orvane::test {

inline constexpr const char* kVirtualCanHostOption = "--host-virtualcan";

// Runs the host on the Qt event loop until the process is killed; non-zero when it cannot start.
int RunVirtualCanHost(const QString& deviceUrl);

}  // namespace orvane::test

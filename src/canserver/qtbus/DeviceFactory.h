// How the adapter makes its QCanBusDevice: the plugin's own factory in the program, a fake in tests.
//
// Thread rule: called on the I/O thread only; the device it returns belongs to the caller.
#pragma once

#include <functional>

class QCanBusDevice;
class QString;

namespace orvane {

// Returns a new, unconnected device for deviceName, or nullptr with errorText filled in.
using DeviceFactory = std::function<QCanBusDevice*(const QString& deviceName, QString* errorText)>;

}  // namespace orvane

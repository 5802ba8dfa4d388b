// The MTU of a SocketCAN interface, which says whether it carries CAN FD frames (CANFD_MTU) or
// classic ones only (CAN_MTU).
//
// Thread rule: a pure function over the kernel's interface table; safe from any thread.
#pragma once

#include <optional>
#include <string>

namespace orvane {

// The interface's MTU; nothing when there is no such interface or the kernel has no CAN sockets.
std::optional<int> CanInterfaceMtu(const std::string& interfaceName);
// Whether an MTU is that of a CAN FD interface.
bool IsCanFdMtu(int mtu);

}  // namespace orvane

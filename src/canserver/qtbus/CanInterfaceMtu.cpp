/*
 * Asks the kernel for a SocketCAN interface's MTU through a short-lived raw CAN socket and the
 * SIOCGIFMTU ioctl; a CAN FD interface is told from a classic one by comparing that MTU with
 * CANFD_MTU.
 */
#include "canserver/qtbus/CanInterfaceMtu.h"

#include <linux/can.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace orvane {

std::optional<int> CanInterfaceMtu(const std::string& interfaceName)
{
    // The name and its terminating zero must fit in ifr_name; request is zero-filled, so copying
    // size bytes leaves the terminator in place.
    if (interfaceName.empty() || interfaceName.size() >= IFNAMSIZ) return std::nullopt;
    const int fd = socket(PF_CAN, SOCK_RAW | SOCK_CLOEXEC, CAN_RAW);
    if (fd < 0) return std::nullopt;
    ifreq request{};
    std::memcpy(request.ifr_name, interfaceName.data(), interfaceName.size());
    const bool known = ioctl(fd, SIOCGIFMTU, &request) == 0;
    close(fd);
    if (!known) return std::nullopt;
    return request.ifr_mtu;
}

bool IsCanFdMtu(int mtu)
{
    return mtu == static_cast<int>(CANFD_MTU);
}

}  // namespace orvane

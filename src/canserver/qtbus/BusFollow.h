// How a bus channel learns that a lost bus is there again.
#pragma once

namespace orvane {

enum class BusFollow {
    None,           // only opening the bus again (Interface > Initialise) brings it back
    KernelLink,     // the kernel's link messages for the interface (SocketCAN)
    VirtualServer,  // knocking at the virtual CAN server's TCP port until it answers (virtualcan)
};

}  // namespace orvane

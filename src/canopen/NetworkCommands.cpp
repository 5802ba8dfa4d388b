/*
 * Builds CANopen network frames and hands each one to PortConnection::Send with the COB-ID, a
 * remote flag, the DLC and the data. The result of Send is returned unchanged. The scan sends
 * without waiting for any answer.
 */
#include "canopen/NetworkCommands.h"

#include "canopen/CanopenConnection.h"
#include "canopen/SdoClient.h"
#include "protocol/FunctionCodes.h"

namespace orvane {

bool SendSync(PortConnection& port)
{
    return port.Send(kCobSync, 0, 0, nullptr);
}

bool SendNmt(PortConnection& port, NmtCommand command, int nodeByte)
{
    // Any enum value other than the five named commands is refused before anything is sent.
    switch (command) {
        case NmtCommand::Start:
        case NmtCommand::Stop:
        case NmtCommand::Reset:
        case NmtCommand::PreOperational:
        case NmtCommand::ResetCommunication:
            break;
        default:
            return false;
    }
    // Byte 0 carries the command and byte 1 the addressed node.
    const std::uint8_t data[2] = {static_cast<std::uint8_t>(command), static_cast<std::uint8_t>(nodeByte)};
    return port.Send(kCobNmt, 0, 2, data);
}

bool SendUserFrame(PortConnection& port, int nodeId, int cobIdBase, int length, const std::uint8_t* data)
{
    int dlc = length;
    // A length of 0, or data missing, sends an empty frame with no data pointer. A length of 12 is
    // cut to 8.
    if (dlc < 1 || data == nullptr) dlc = 0;
    if (dlc > 8) dlc = 8;
    // The node is ORed into the base, not added to it.
    return port.Send(cobIdBase | nodeId, 0, dlc, dlc > 0 ? data : nullptr);
}

bool SendNodeGuard(PortConnection& port, int nodeId)
{
    // The second argument 1 makes this a remote request with no data.
    return port.Send(kCobErrorControl + nodeId, 1, 0, nullptr);
}

bool SendPdoRequest(PortConnection& port, int pdo, int nodeId)
{
    // Any pdo value other than 2 takes the TPDO3 base.
    const int base = pdo == 2 ? kCobTpdo2 : kCobTpdo3;
    return port.Send(base + nodeId, 1, 0, nullptr);
}

void ScanBus(PortConnection& port)
{
    for (int node = kMinNodeId; node <= kMaxNodeId; ++node) SendSdoUploadRequest(port, node, 0x1000, 0);
}

void ScanBus(CanopenConnection& port)
{
    // This is the same loop, but the port keeps its static type CanopenConnection for the
    // SendSdoUploadRequest call.
    for (int node = kMinNodeId; node <= kMaxNodeId; ++node) SendSdoUploadRequest(port, node, 0x1000, 0);
}

}  // namespace orvane

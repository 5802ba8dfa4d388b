// The transmit path of a port: every frame the program puts on the bus leaves here.
#include <cstdio>

#include "base/VisibleText.h"
#include "canserver/PortConnection.h"

namespace orvane {

bool PortConnection::Send(int cobId, int remote, int dlc, const std::uint8_t* data)
{
    if (!IsPortOpen()) {
        ReportNotOpen();
        return false;
    }
    CanFrame frame;
    frame.cobId = static_cast<std::uint16_t>(cobId);
    frame.rtr = static_cast<std::uint8_t>(remote);
    frame.dlc = static_cast<std::uint8_t>(dlc);
    frame.SetData(data, dlc);
    return Transmit(frame, remote != 0);
}

bool PortConnection::SendFrame(CanFrame* frame)
{
    if (frame == nullptr) return false;
    if (!IsPortOpen()) {
        ReportNotOpen();
        return false;
    }
    return Transmit(*frame, frame->rtr != 0);
}

void PortConnection::ReportNotOpen()
{
    if (notOpenSaid_.exchange(true)) return;
    const std::string name = VisibleText(InterfaceName());
    const std::string what = name.empty() ? "the port" : "the bus " + name;
    ShowNotice(
        "Nothing was sent: " + what + " is not open (" + NotOpenReason() + "); choose Interface > Initialise",
        std::nullopt, true);
}

std::string PortConnection::NotOpenReason() const
{
    if (busLost_.load()) return "lost";
    if (!connected_.load()) return "not connected";
    if (openFailed_.load()) return "it could not be opened";
    return "not initialised";
}

bool PortConnection::Transmit(CanFrame& frame, bool remote)
{
    // The stamp is the moment just before the frame is handed over.
    const std::uint64_t stamp = CurrentTimeStamp();
    const std::shared_ptr<ICanServer> server = Server();
    const std::string name = InterfaceName();
    int result = 1;
    if (server != nullptr) {
        // The server may read all 8 data bytes, so it always gets the record's full buffer.
        result = remote ? server->WriteRemoteRequest(name.c_str(), frame.cobId)
                        : server->WriteFrame(name.c_str(), frame.cobId, frame.dlc, frame.data.data());
    }
    frame.timeStamp = stamp;
    frame.portName = name;
    ShowFrame(frame, MessageKind::Outgoing);
    if (result == 0) {
        meter_.CountSent(frame);
        HandleSent(frame);
        return true;
    }
    char number[32];
    std::snprintf(number, sizeof number, "###ncWrite: %x", static_cast<unsigned>(result));
    std::string text = number;
    // The server's reason beside the number, when it has one.
    if (const std::optional<std::string> reason = ErrorText(result); reason && !reason->empty())
        text += " (" + *reason + ")";
    ShowNotice(text, std::nullopt, true);
    return false;
}

}  // namespace orvane

#include "canserver/CallbackSink.h"

#include <cstdio>
#include <optional>
#include <string>

#include "canserver/PortConnection.h"
#include "traffic/CanFrame.h"

namespace orvane {

namespace {

std::optional<std::uint64_t> OptionalStamp(const std::uint64_t* stamp)
{
    if (stamp == nullptr) return std::nullopt;
    return *stamp;
}

std::string Format(const char* pattern, const char* text, long number = 0)
{
    const int size = std::snprintf(nullptr, 0, pattern, text, number);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, text, number);
    return out;
}

}  // namespace

void CallbackSink::Detach()
{
    gate_.Close();
}

int CallbackSink::OnFrame(const char* busName, std::uint16_t cobId, std::uint32_t flags, std::uint8_t dlc,
                          const std::uint8_t* data, const std::uint64_t* timeStamp)
{
    const CallbackGate::Pass pass(gate_);
    if (!pass.Admitted()) return 0;
    CanFrame frame;
    frame.SetTimeStamp(timeStamp);
    frame.cobId = cobId;
    frame.rtr = (flags & 1U) != 0 ? 1 : 0;
    frame.dlc = dlc;
    frame.SetData(data, 8);
    if (busName != nullptr) frame.portName = busName;
    port_->HandleReceived(frame);
    return 0;
}

int CallbackSink::OnBusStatus(const char* busName, int passive, const std::uint64_t* timeStamp)
{
    const CallbackGate::Pass pass(gate_);
    if (!pass.Admitted()) return 0;
    const char* bus = busName != nullptr ? busName : "";
    if (passive == 0) {
        port_->ShowNotice(Format("Bus %s is functioning correctly", bus), OptionalStamp(timeStamp), false);
    } else {
        port_->ShowNotice(
            Format("Passive error on bus %s. This is usually seen when no nodes are connected", bus),
            OptionalStamp(timeStamp), true);
    }
    return 0;
}

int CallbackSink::OnBusError(const char* busName, std::int32_t errorNumber, const std::uint64_t* timeStamp)
{
    const CallbackGate::Pass pass(gate_);
    if (!pass.Admitted()) return 0;
    const char* bus = busName != nullptr ? busName : "";
    const std::optional<std::string> detail = port_->ErrorText(errorNumber);
    port_->ShowNotice(Format("Error on bus %s, errnum = %ld. Details follow...", bus, errorNumber),
                      OptionalStamp(timeStamp), true);
    port_->ShowNotice(detail.value_or("No details are available for this error"), std::nullopt, true);
    return 0;
}

}  // namespace orvane

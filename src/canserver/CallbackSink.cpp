/*
 * Turns server callbacks into frame handling and notices on the port. Each callback holds a gate
 * pass for its whole run. When the gate is closed, the callback returns 0 at once without touching
 * port_. Detach closes the gate, and after that no callback reaches the port.
 */
#include "canserver/CallbackSink.h"

#include <optional>
#include <string>

#include "base/VisibleText.h"
#include "canserver/PortConnection.h"
#include "traffic/CanFrame.h"

namespace orvane {

namespace {

std::optional<std::uint64_t> OptionalStamp(const std::uint64_t* stamp)
{
    // Turns the server's nullable stamp into the optional that the notices take.
    if (stamp == nullptr) return std::nullopt;
    return *stamp;
}

}  // namespace

void CallbackSink::Detach()
{
    // Returns once callbacks on other threads have left; a callback running on this thread is not
    // waited for.
    gate_.Close();
}

int CallbackSink::OnFrames(const char* busName, std::span<const CanFrame> frames)
{
    const CallbackGate::Pass pass(gate_);
    if (!pass.Admitted()) return 0;
    for (const CanFrame& received : frames) {
        // The trace gets the frame as received, before its port name is replaced by busName.
        port_->Trace().Append(received, TraceKind::Received);
        CanFrame frame = received;
        if (busName != nullptr) frame.portName = busName;
        port_->Meter().CountReceived(frame);
        port_->HandleReceived(frame);
    }
    return 0;
}

int CallbackSink::OnBusStatus(const char* busName, int passive, const std::uint64_t* timeStamp)
{
    const CallbackGate::Pass pass(gate_);
    if (!pass.Admitted()) return 0;
    const std::string bus = VisibleText(busName != nullptr ? busName : "");
    // Any nonzero passive value marks the bus passive and gives an error notice.
    port_->Meter().SetStatus(passive == 0 ? BusStatus::Ok : BusStatus::Passive);
    if (passive == 0) {
        port_->ShowNotice("Bus " + bus + " is functioning correctly", OptionalStamp(timeStamp), false);
    } else {
        port_->ShowNotice(
            "Passive error on bus " + bus + ". This is usually seen when no nodes are connected",
            OptionalStamp(timeStamp), true);
    }
    return 0;
}

int CallbackSink::OnBusError(const char* busName, std::int32_t errorNumber, std::string_view text,
                             const std::uint64_t* timeStamp)
{
    const CallbackGate::Pass pass(gate_);
    if (!pass.Admitted()) return 0;
    const std::string bus = VisibleText(busName != nullptr ? busName : "");
    port_->Meter().CountErrorFrame();
    port_->ShowNotice(
        "Error on bus " + bus + ", errnum = " + std::to_string(errorNumber) + ". Details follow...",
        OptionalStamp(timeStamp), true);
    // The detail line is sent without a stamp.
    port_->ShowNotice(text.empty() ? "No details are available for this error" : std::string(text),
                      std::nullopt, true);
    return 0;
}

int CallbackSink::OnBusLink(const char* busName, bool up, const char* reason, const std::uint64_t* timeStamp)
{
    const CallbackGate::Pass pass(gate_);
    if (!pass.Admitted()) return 0;
    const std::string bus = VisibleText(busName != nullptr ? busName : "");
    // A null or empty reason reads "no reason given".
    const std::string why = reason != nullptr && *reason != '\0' ? VisibleText(reason) : "no reason given";
    // A repeated report changes nothing and says nothing.
    if (!port_->SetBusLost(!up)) return 0;
    // Reached only when SetBusLost reported a change: a loss sets Lost and a return sets Ok.
    port_->Meter().SetStatus(up ? BusStatus::Ok : BusStatus::Lost);
    if (up) {
        port_->ShowNotice("The bus " + bus + " is back (" + why + ")", OptionalStamp(timeStamp), false);
    } else {
        port_->ShowNotice(
            "Lost the bus " + bus + ": " + why + "; choose Interface > Initialise once it is back",
            OptionalStamp(timeStamp), true);
    }
    return 0;
}

}  // namespace orvane

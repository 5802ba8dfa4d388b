#include "canserver/CallbackSink.h"

#include <cstdio>
#include <optional>
#include <string>

#include "canserver/PortConnection.h"
#include "traffic/CanFrame.h"

namespace orvane {

namespace {

// Depth of callbacks of a given sink running on this thread, so that a Detach from inside a
// callback does not wait for itself.
thread_local const CallbackSink* tCurrentSink = nullptr;
thread_local int tCurrentDepth = 0;

class InFlight {
public:
    InFlight(const CallbackSink* sink, PortConnection* port) : port_(port)
    {
        if (port_ == nullptr) return;
        previous_ = tCurrentSink;
        previousDepth_ = tCurrentDepth;
        if (tCurrentSink != sink) tCurrentDepth = 0;
        tCurrentSink = sink;
        ++tCurrentDepth;
    }
    ~InFlight()
    {
        if (port_ == nullptr) return;
        tCurrentSink = previous_;
        tCurrentDepth = previousDepth_;
    }
    PortConnection* port() const { return port_; }

private:
    PortConnection* port_;
    const CallbackSink* previous_ = nullptr;
    int previousDepth_ = 0;
};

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

PortConnection* CallbackSink::Enter()
{
    std::lock_guard lock(mutex_);
    if (port_ == nullptr) return nullptr;
    ++inFlight_;
    return port_;
}

void CallbackSink::Leave()
{
    std::lock_guard lock(mutex_);
    if (--inFlight_ == 0) idle_.notify_all();
}

void CallbackSink::Detach()
{
    std::unique_lock lock(mutex_);
    port_ = nullptr;
    const int own = tCurrentSink == this ? tCurrentDepth : 0;
    idle_.wait(lock, [&] { return inFlight_ <= own; });
}

int CallbackSink::OnFrame(const char* busName, std::uint16_t cobId, std::uint32_t flags, std::uint8_t dlc,
                          const std::uint8_t* data, const std::uint64_t* timeStamp)
{
    InFlight guard(this, Enter());
    if (guard.port() == nullptr) return 0;
    CanFrame frame;
    frame.SetTimeStamp(timeStamp);
    frame.cobId = cobId;
    frame.rtr = (flags & 1U) != 0 ? 1 : 0;
    frame.dlc = dlc;
    frame.SetData(data, 8);
    if (busName != nullptr) frame.portName = busName;
    guard.port()->HandleReceived(frame);
    Leave();
    return 0;
}

int CallbackSink::OnBusStatus(const char* busName, int passive, const std::uint64_t* timeStamp)
{
    InFlight guard(this, Enter());
    if (guard.port() == nullptr) return 0;
    const char* bus = busName != nullptr ? busName : "";
    if (passive == 0) {
        guard.port()->ShowNotice(Format("Bus %s is functioning correctly", bus), OptionalStamp(timeStamp),
                                 false);
    } else {
        guard.port()->ShowNotice(
            Format("Passive error on bus %s. This is usually seen when no nodes are connected", bus),
            OptionalStamp(timeStamp), true);
    }
    Leave();
    return 0;
}

int CallbackSink::OnBusError(const char* busName, std::int32_t errorNumber, const std::uint64_t* timeStamp)
{
    InFlight guard(this, Enter());
    if (guard.port() == nullptr) return 0;
    const char* bus = busName != nullptr ? busName : "";
    const std::optional<std::string> detail = guard.port()->ErrorText(errorNumber);
    guard.port()->ShowNotice(Format("Error on bus %s, errnum = %ld. Details follow...", bus, errorNumber),
                             OptionalStamp(timeStamp), true);
    guard.port()->ShowNotice(detail.value_or("No details are available for this error"), std::nullopt, true);
    Leave();
    return 0;
}

}  // namespace orvane

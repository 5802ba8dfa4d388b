/*
 * Implements ICanServer as one port on a SimBus. Advise stores the sink, and it must come first.
 * OpenBus then checks the rate and name, gets the bus for that interface name from SimBus::Acquire
 * and attaches one endpoint that delivers to that sink. The write calls build a SimFrame and pass
 * it to Write, which checks that the bus is open under the given name and submits the frame from
 * the endpoint. mutex_ guards sink, bus, endpoint and name; each call copies them out under the
 * lock and calls into the bus outside it.
 */
#include "sim/SimServer.h"

#include <cstring>

namespace orvane::sim {

SimServer::SimServer(std::vector<SimNodeSpec> nodes, bool pacing, SimBus::NodeMaker makeNode)
    : config_{std::move(nodes), pacing, 1024, std::move(makeNode)}
{
}

SimServer::~SimServer()
{
    CloseBus();
}

int SimServer::Advise(std::shared_ptr<ICanCallBack> sink)
{
    // The sink is handed to the bus only at the next OpenBus, through Attach.
    if (sink == nullptr) return NoSink;
    std::lock_guard lock(mutex_);
    sink_ = std::move(sink);
    return Ok;
}

std::optional<int> SimServer::ParseBitRate(const char* text)
{
    // At most seven characters, all digits, so rate * 10 cannot overflow an int. "125000" gives
    // 125000, while "125k", "+125000", "" or "5000" (below the range) give nothing.
    if (text == nullptr || *text == '\0' || std::strlen(text) > 7) return std::nullopt;
    int rate = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
        rate = rate * 10 + (*c - '0');
    }
    if (rate < 10000 || rate > 1000000) return std::nullopt;
    return rate;
}

void SimServer::CloseBus()
{
    // Bus and endpoint are taken out under the lock and detached after it is released, so the
    // mutex is never held while calling into the bus; a second call finds nothing to detach.
    std::shared_ptr<SimBus> bus;
    std::shared_ptr<SimBus::Endpoint> endpoint;
    {
        std::lock_guard lock(mutex_);
        bus = std::move(bus_);
        endpoint = std::move(endpoint_);
        bus_.reset();
        endpoint_.reset();
        interfaceName_.clear();
    }
    if (bus != nullptr) bus->Detach(endpoint);
}

int SimServer::OpenBus(const char* interfaceName, const char* bitRate)
{
    // Bit rate, name and sink are all checked before anything is closed, so a refused OpenBus
    // leaves an open bus as it was; a successful one detaches the old endpoint before attaching
    // the new.
    const std::optional<int> rate = ParseBitRate(bitRate);
    if (!rate) return InvalidBitRate;
    if (interfaceName == nullptr || *interfaceName == '\0') return WrongInterface;
    std::shared_ptr<ICanCallBack> sink;
    {
        std::lock_guard lock(mutex_);
        sink = sink_;
    }
    if (sink == nullptr) return NoSink;
    CloseBus();
    auto bus = SimBus::Acquire(interfaceName, config_);
    auto endpoint = bus->Attach(*rate, sink);
    std::lock_guard lock(mutex_);
    bus_ = std::move(bus);
    endpoint_ = std::move(endpoint);
    interfaceName_ = interfaceName;
    return Ok;
}

int SimServer::Write(const char* interfaceName, const SimFrame& frame)
{
    std::shared_ptr<SimBus> bus;
    std::shared_ptr<SimBus::Endpoint> endpoint;
    {
        std::lock_guard lock(mutex_);
        if (bus_ == nullptr) return NotOpen;
        if (interfaceName == nullptr || interfaceName_ != interfaceName) return WrongInterface;
        bus = bus_;
        endpoint = endpoint_;
    }
    // Base frames are held to an 11-bit identifier and 8 data bytes here; extended and FD frames
    // were checked in WriteLayer2Frame.
    if (!IsLayer2Only(frame) && (frame.cobId > 0x7FF || frame.dlc > 8)) return InvalidFrame;
    return bus->Submit(*endpoint, frame) ? Ok : QueueFull;
}

int SimServer::WriteFrame(const char* interfaceName, std::uint16_t cobId, std::uint8_t dlc,
                          const std::uint8_t* data)
{
    SimFrame frame;
    frame.cobId = cobId;
    frame.dlc = dlc;
    // Copies at most 8 bytes even for a larger dlc, which Write then refuses; with null data the
    // frame carries zeros.
    if (data != nullptr) std::memcpy(frame.data.data(), data, dlc < 8 ? dlc : 8);
    return Write(interfaceName, frame);
}

int SimServer::WriteRemoteRequest(const char* interfaceName, std::uint16_t cobId)
{
    SimFrame frame;
    frame.cobId = cobId;
    frame.rtr = true;
    return Write(interfaceName, frame);
}

int SimServer::WriteLayer2Frame(const char* interfaceName, const CanFrame& frame)
{
    const bool fd = (frame.format & kFrameFd) != 0;
    const bool extended = (frame.format & kFrameExtended) != 0;
    // Valid means extended or FD, an extended identifier within 29 bits or a base one within 11,
    // and for FD no RTR and a DLC code up to 15, otherwise a DLC up to 8. A base FD frame 0x123
    // with DLC 15 passes; an FD remote frame does not.
    const bool valid = IsLayer2Only(frame) && (!extended || frame.extendedId <= 0x1fffffff) &&
                       (extended || frame.cobId <= 0x7ff) &&
                       (fd ? frame.rtr == 0 && frame.dlc <= 15 : frame.dlc <= 8);
    if (!valid) return InvalidLayer2Frame;
    SimFrame sent = FromCanFrame(frame);
    // A remote request carries no data on the wire.
    if (sent.rtr) sent.data.fill(0);
    return Write(interfaceName, sent);
}

int SimServer::GetErrorText(std::int32_t errorNumber, std::optional<std::wstring>& text)
{
    // Always returns Ok; a number this server does not define leaves text empty.
    switch (errorNumber) {
        case NotOpen:
            text = L"The simulated bus is not open";
            break;
        case InvalidBitRate:
            text = L"The bit rate is not a rate between 10000 and 1000000 bit/s";
            break;
        case WrongInterface:
            text = L"The interface name does not match the open bus";
            break;
        case InvalidFrame:
            text = L"The frame has an identifier above 0x7FF or more than 8 data bytes";
            break;
        case InvalidLayer2Frame:
            text = L"The frame is not a valid extended or CAN FD frame (identifier, DLC or remote flag)";
            break;
        case QueueFull:
            text = L"The transmit queue is full";
            break;
        case NoSink:
            text = L"No callback sink is attached";
            break;
        default:
            text.reset();
            break;
    }
    return Ok;
}

}  // namespace orvane::sim

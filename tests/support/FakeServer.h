// A scripted CAN server for tests: records every call, answers with preset results, and lets the
// test fire callbacks as the server would (from a thread of the test's choosing).
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "canserver/ComponentRegistry.h"
#include "canserver/ICanServer.h"
#include "canserver/PortConnection.h"
#include "traffic/CanFrame.h"

namespace orvane::test {

struct WrittenFrame {
    std::string interfaceName;
    std::uint16_t cobId = 0;
    bool remote = false;
    std::uint8_t dlc = 0;
    std::array<std::uint8_t, 8> data{};
};

class FakeServer : public ICanServer {
public:
    int adviseResult = 0;
    int openResult = 0;
    int writeResult = 0;
    std::optional<std::wstring> errorText = L"details";
    std::function<void()> openHook;
    std::optional<std::string> bitRateRefusal;
    bool layer2 = true;

    int Advise(std::shared_ptr<ICanCallBack> s) override
    {
        if (adviseResult != 0) return adviseResult;
        std::lock_guard lock(mutex);
        sink = std::move(s);
        return 0;
    }
    int OpenBus(const char* name, const char* rate) override
    {
        if (openHook) openHook();  // e.g. an interface that takes its time
        std::lock_guard lock(mutex);
        opens.emplace_back(std::string(name) + "@" + rate);
        return openResult;
    }
    int WriteFrame(const char* name, std::uint16_t cobId, std::uint8_t dlc, const std::uint8_t* data) override
    {
        WrittenFrame f{name, cobId, false, dlc, {}};
        std::memcpy(f.data.data(), data, 8);
        std::lock_guard lock(mutex);
        writes.push_back(f);
        return writeResult;
    }
    int WriteRemoteRequest(const char* name, std::uint16_t cobId) override
    {
        std::lock_guard lock(mutex);
        writes.push_back(WrittenFrame{name, cobId, true, 0, {}});
        return writeResult;
    }
    // Extended and FD frames, taken whole (with writeResult) when layer2 is on; else refused as a
    // server of base frames only refuses them.
    int WriteLayer2Frame(const char* name, const CanFrame& frame) override
    {
        if (!layer2) return ICanServer::WriteLayer2Frame(name, frame);
        std::lock_guard lock(mutex);
        layer2Writes.push_back(frame);
        return writeResult;
    }
    int GetErrorText(std::int32_t, std::optional<std::wstring>& text) override
    {
        text = errorText;
        return 0;
    }

    std::optional<std::string> BitRateRefusal(const char*) override { return bitRateRefusal; }

    std::shared_ptr<ICanCallBack> Sink()
    {
        std::lock_guard lock(mutex);
        return sink;
    }
    std::vector<WrittenFrame> Writes()
    {
        std::lock_guard lock(mutex);
        return writes;
    }

    std::mutex mutex;
    std::shared_ptr<ICanCallBack> sink;
    std::vector<std::string> opens;
    std::vector<WrittenFrame> writes;
    std::vector<CanFrame> layer2Writes;
};

// Hands sink one received frame, as a server does: data points at 8 bytes, all copied.
inline int Receive(ICanCallBack& sink, const char* busName, std::uint16_t cobId, bool remote,
                   std::uint8_t dlc, const std::uint8_t* data, const std::uint64_t* stamp = nullptr)
{
    CanFrame frame;
    frame.SetTimeStamp(stamp);
    frame.cobId = cobId;
    frame.rtr = remote ? 1 : 0;
    frame.dlc = dlc;
    frame.SetData(data, 8);
    return sink.OnFrames(busName, std::span<const CanFrame>(&frame, 1));
}

// A registry whose "KVPortal+" creates the given fake (null: creation fails).
inline std::shared_ptr<ComponentRegistry> RegistryWith(std::shared_ptr<FakeServer> server)
{
    auto registry = std::make_shared<ComponentRegistry>();
    registry->Bind("KVPortal+", ServerFactory{[server] { return server; }, {}});
    return registry;
}

// A port connected to a fresh fake server and opened as "KVPortal+:0" at 125000 bit/s.
template <class Connection>
struct BasicFakePort {
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    Connection port{RegistryWith(server)};
    BasicFakePort()
    {
        port.Connect(0);
        port.Initialise(std::string("0"), std::string("125000"));
    }
};
using FakePort = BasicFakePort<PortConnection>;

}  // namespace orvane::test

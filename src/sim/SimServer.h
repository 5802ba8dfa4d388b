// The simulated CAN server: a port on a simulated bus (SimBus), named by its interface name.
//
// Thread rule: every operation may be called from any thread; mutex_ guards the fields below it
// (copied out under the lock, used without it). Callbacks come from the bus thread.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "canserver/ICanServer.h"
#include "sim/SimBus.h"
#include "sim/SimNodeSpec.h"

namespace orvane::sim {

class SimServer : public ICanServer {
public:
    // Result codes of the simulated server.
    enum Result : int {
        Ok = 0,
        NotOpen = 0x101,
        InvalidBitRate = 0x102,
        WrongInterface = 0x103,
        InvalidFrame = 0x104,
        QueueFull = 0x105,
        NoSink = 0x106,
        InvalidLayer2Frame = 0x107,
    };

    SimServer(std::vector<SimNodeSpec> nodes, bool pacing, SimBus::NodeMaker makeNode = {});
    ~SimServer() override;

    int Advise(std::shared_ptr<ICanCallBack> sink) override;
    int OpenBus(const char* interfaceName, const char* bitRate) override;
    int WriteFrame(const char* interfaceName, std::uint16_t cobId, std::uint8_t dlc,
                   const std::uint8_t* data) override;
    int WriteRemoteRequest(const char* interfaceName, std::uint16_t cobId) override;
    // Any extended or FD frame goes on the simulated bus (ports hear it, nodes do not).
    int WriteLayer2Frame(const char* interfaceName, const CanFrame& frame) override;
    int GetErrorText(std::int32_t errorNumber, std::optional<std::wstring>& text) override;

    // Bit rate text to bit/s; nothing for text that is not a plain rate between 10 kbit/s and 1 Mbit/s.
    static std::optional<int> ParseBitRate(const char* text);

private:
    int Write(const char* interfaceName, const SimFrame& frame);
    void CloseBus();

    const SimBus::Config config_;
    std::mutex mutex_;
    std::shared_ptr<ICanCallBack> sink_;
    std::shared_ptr<SimBus> bus_;
    std::shared_ptr<SimBus::Endpoint> endpoint_;
    std::string interfaceName_;
};

}  // namespace orvane::sim

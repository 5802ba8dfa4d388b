// A second party on a simulated bus that writes a cycle of frames as fast as the bus takes them
// (pacing off), and the process's resident memory: the flood of the window benchmarks.
#pragma once

#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "canserver/ICanCallBack.h"
#include "sim/SimServer.h"

namespace orvane::bench {

struct FloodFrame {
    std::uint16_t cobId = 0;
    std::uint8_t dlc = 0;
    std::array<std::uint8_t, 8> data{};
};

class BusFlooder {
public:
    // Writes the frames of cycle one after the other, over and over, onto the bus of that name.
    BusFlooder(const std::string& interfaceName, std::vector<FloodFrame> cycle)
        : name_(interfaceName),
          cycle_(std::move(cycle)),
          server_(std::make_shared<orvane::sim::SimServer>(std::vector<orvane::SimNodeSpec>{}, false))
    {
        server_->Advise(std::make_shared<IgnoringSink>());
        ok_ = !cycle_.empty() && server_->OpenBus(name_.c_str(), "125000") == 0;
        if (ok_) thread_ = std::thread([this] { Run(); });
    }
    ~BusFlooder()
    {
        stop_.store(true);
        if (thread_.joinable()) thread_.join();
    }
    bool Ok() const { return ok_; }
    long long Sent() const { return sent_.load(); }

private:
    class IgnoringSink : public orvane::ICanCallBack {
    public:
        int OnFrames(const char*, std::span<const orvane::CanFrame>) override { return 0; }
        int OnBusStatus(const char*, int, const std::uint64_t*) override { return 0; }
        int OnBusError(const char*, std::int32_t, std::string_view, const std::uint64_t*) override
        {
            return 0;
        }
    };

    void Run()
    {
        std::size_t next = 0;
        while (!stop_.load()) {
            const FloodFrame& frame = cycle_[next];
            if (server_->WriteFrame(name_.c_str(), frame.cobId, frame.dlc, frame.data.data()) == 0) {
                sent_.fetch_add(1);
                next = (next + 1) % cycle_.size();
            } else {
                std::this_thread::yield();
            }
        }
    }

    const std::string name_;
    const std::vector<FloodFrame> cycle_;
    std::shared_ptr<orvane::sim::SimServer> server_;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<long long> sent_{0};
    std::thread thread_;
};

inline long RssKiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace orvane::bench

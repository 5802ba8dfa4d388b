// A port on a simulated bus (no pacing) with one simulated TOVA node whose faults the test chooses,
// every frame the port sends recorded, and a parameter sink that the test can wait on.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "canopen/CanopenConnection.h"
#include "canopen/SdoClient.h"
#include "canserver/ComponentRegistry.h"
#include "device/ParameterReports.h"
#include "sim/SimServer.h"
#include "sim/TovaNode.h"
#include "support/SdoBytes.h"

namespace orvane::test {

using Frame = std::array<std::uint8_t, 8>;

// The simulated server, recording the data frames written through it; it can hold back the requests
// for one entry from the node.
class RecordingSimServer : public ICanServer {
public:
    RecordingSimServer(int nodeId, sim::TovaFaults faults)
        : inner_({{nodeId, 0}}, false, [faults](const SimNodeSpec& spec) {
              sim::TovaConfig config;
              config.nodeId = spec.nodeId;
              config.faults = faults;
              return std::make_unique<sim::TovaNode>(config);
          })
    {
    }
    int Advise(std::shared_ptr<ICanCallBack> sink) override { return inner_.Advise(std::move(sink)); }
    int OpenBus(const char* name, const char* rate) override { return inner_.OpenBus(name, rate); }
    int WriteFrame(const char* name, std::uint16_t cobId, std::uint8_t dlc, const std::uint8_t* data) override
    {
        Frame frame{};
        std::memcpy(frame.data(), data, dlc < 8 ? dlc : 8);
        std::function<void(std::uint16_t, const Frame&)> hook;
        {
            std::lock_guard lock(mutex_);
            writes_.push_back({cobId, frame});
            hook = onWrite_;
            if (withheld_ && withheld_->first == cobId && dlc >= 4 &&
                std::equal(frame.begin() + 1, frame.begin() + 4, withheld_->second.begin()))
                return 0;
        }
        if (hook) hook(cobId, frame);
        return inner_.WriteFrame(name, cobId, dlc, data);
    }
    // Called with every frame written, on the sending thread, before the bus takes it.
    void OnWrite(std::function<void(std::uint16_t cobId, const Frame& data)> hook)
    {
        std::lock_guard lock(mutex_);
        onWrite_ = std::move(hook);
    }
    // SDO requests to cobId for this entry are recorded and taken as sent, but never reach the
    // node (so they are never answered) until Release.
    void Withhold(std::uint16_t cobId, std::uint16_t index, std::uint8_t sub)
    {
        std::lock_guard lock(mutex_);
        withheld_ = {cobId,
                     {static_cast<std::uint8_t>(index & 0xFF), static_cast<std::uint8_t>(index >> 8), sub}};
    }
    void Release()
    {
        std::lock_guard lock(mutex_);
        withheld_.reset();
    }
    int WriteRemoteRequest(const char* name, std::uint16_t cobId) override
    {
        return inner_.WriteRemoteRequest(name, cobId);
    }
    int GetErrorText(std::int32_t error, std::optional<std::wstring>& text) override
    {
        return inner_.GetErrorText(error, text);
    }

    // The data of every frame sent to cobId since the last call.
    std::vector<Frame> TakeSent(std::uint16_t cobId)
    {
        std::lock_guard lock(mutex_);
        std::vector<Frame> sent = SentTo(cobId);
        writes_.clear();
        return sent;
    }

    // The same without taking them.
    std::vector<Frame> TakeSentCopy(std::uint16_t cobId)
    {
        std::lock_guard lock(mutex_);
        return SentTo(cobId);
    }

private:
    std::vector<Frame> SentTo(std::uint16_t cobId) const
    {
        std::vector<Frame> sent;
        for (const auto& [cob, data] : writes_) {
            if (cob == cobId) sent.push_back(data);
        }
        return sent;
    }

    sim::SimServer inner_;
    std::mutex mutex_;
    std::vector<std::pair<std::uint16_t, Frame>> writes_;
    std::function<void(std::uint16_t, const Frame&)> onWrite_;
    std::optional<std::pair<std::uint16_t, std::array<std::uint8_t, 3>>> withheld_;
};

// A port opened on a bus of its own, with node 5 on it.
struct SimulatedTova {
    static constexpr int kNode = 5;

    explicit SimulatedTova(sim::TovaFaults faults = {},
                           std::chrono::milliseconds timeout = std::chrono::milliseconds(300))
        : server(std::make_shared<RecordingSimServer>(kNode, faults)), timeout(timeout)
    {
        auto reg = std::make_shared<ComponentRegistry>();
        reg->Bind("KVPortal+", ServerFactory{[s = server] { return s; }, {}});
        registry = reg;
        connection = std::make_unique<CanopenConnection>(registry);
        static std::atomic<int> buses{0};
        EXPECT_EQ(connection->Connect(0), 0);
        EXPECT_EQ(connection->Initialise("device-test-" + std::to_string(++buses), std::string("125000")), 0);
        if (!faults.silent) WaitForNode();
    }

    SdoClient Client() { return SdoClient(*connection, timeout); }
    std::vector<Frame> TakeRequests() { return server->TakeSent(0x600 + kNode); }

    std::shared_ptr<RecordingSimServer> server;
    std::shared_ptr<const ComponentRegistry> registry;
    std::unique_ptr<CanopenConnection> connection;
    std::chrono::milliseconds timeout;

private:
    // The node takes a moment to power on: wait for its first answer.
    void WaitForNode()
    {
        SdoClient probe(*connection, timeout);
        for (int i = 0; i < 20 && !probe.Upload(kNode, 0x1000, 0).Ok(); ++i) {
        }
        server->TakeSent(0x600 + kNode);
    }
};

// Records what the engine's workers report and lets the test wait for it.
class RecordingParameterSink : public ParameterSink {
public:
    void Progress(std::uint64_t run, int item, int count) override
    {
        std::lock_guard lock(mutex_);
        progress.push_back({run, item, count});
        changed_.notify_all();
    }
    void RunEnded(const RunReport& report) override
    {
        std::lock_guard lock(mutex_);
        runs.push_back(report);
        changed_.notify_all();
    }
    void TaskEnded(const TaskReport& report) override
    {
        std::lock_guard lock(mutex_);
        tasks.push_back(report);
        changed_.notify_all();
    }

    // Waits until pred() holds (under the lock); false after 10 s.
    template <class Pred>
    bool WaitFor(Pred pred)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), pred);
    }
    RunReport WaitRun(std::size_t count = 1)
    {
        EXPECT_TRUE(WaitFor([&] { return runs.size() >= count; }));
        std::lock_guard lock(mutex_);
        return runs.size() >= count ? runs[count - 1] : RunReport{};
    }
    TaskReport WaitTask(std::size_t count = 1)
    {
        EXPECT_TRUE(WaitFor([&] { return tasks.size() >= count; }));
        std::lock_guard lock(mutex_);
        return tasks.size() >= count ? tasks[count - 1] : TaskReport{};
    }
    std::size_t Runs()
    {
        std::lock_guard lock(mutex_);
        return runs.size();
    }

    struct Step {
        std::uint64_t run;
        int item;
        int count;
    };
    std::vector<Step> progress;
    std::vector<RunReport> runs;
    std::vector<TaskReport> tasks;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

// An SDO request as a frame: command, index, sub-index, four value bytes.
inline Frame Request(std::uint8_t command, std::uint16_t index, std::uint8_t sub, std::uint32_t value = 0)
{
    return SdoBytes(command, index, sub, value);
}

}  // namespace orvane::test

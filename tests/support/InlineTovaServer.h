// A CAN server for tests whose bus holds simulated TOVA nodes that answer at once, on the thread
// that sends: the real SDO client against the simulated node, without a bus thread, pacing or real
// waiting. Requests for the entries in `unanswered` reach no node, so their transactions run into
// the client's time-out.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "canopen/CanopenConnection.h"
#include "canserver/ComponentRegistry.h"
#include "canserver/ICanServer.h"
#include "protocol/SdoProtocol.h"
#include "sim/TovaNode.h"
#include "support/FakeServer.h"

namespace orvane::test {

class InlineTovaServer : public ICanServer {
public:
    explicit InlineTovaServer(const std::vector<sim::TovaConfig>& nodes)
    {
        for (const sim::TovaConfig& config : nodes) nodes_.push_back(std::make_unique<sim::TovaNode>(config));
    }

    int Advise(std::shared_ptr<ICanCallBack> sink) override
    {
        std::lock_guard lock(mutex_);
        sink_ = std::move(sink);
        return 0;
    }
    int OpenBus(const char*, const char*) override
    {
        Collector out;
        {
            std::lock_guard lock(mutex_);
            for (auto& node : nodes_) node->PowerOn(sim::SimTime{0}, out);
        }
        Deliver(out.frames);
        return 0;
    }
    int WriteFrame(const char*, std::uint16_t cobId, std::uint8_t dlc, const std::uint8_t* data) override
    {
        sim::SimFrame frame;
        frame.cobId = cobId;
        frame.dlc = dlc;
        std::memcpy(frame.data.data(), data, frame.data.size());
        std::function<void(const sim::SimFrame&)> hook;
        {
            std::lock_guard lock(mutex_);
            hook = onWrite_;
        }
        if (hook) hook(frame);
        Collector out;
        {
            std::lock_guard lock(mutex_);
            writes_.push_back(frame);
            if (unanswered_.count(EntryOf(frame)) == 0) {
                for (auto& node : nodes_) node->OnFrame(frame, sim::SimTime{0}, out);
            }
        }
        Deliver(out.frames);
        return 0;
    }
    int WriteRemoteRequest(const char*, std::uint16_t) override { return 0; }
    int GetErrorText(std::int32_t, std::optional<std::wstring>&) override { return 0; }

    // Requests for this entry reach no node from now on.
    void LeaveUnanswered(std::uint16_t index, std::uint8_t subIndex)
    {
        std::lock_guard lock(mutex_);
        unanswered_.insert({index, subIndex});
    }
    // Called with every frame written, on the sending thread, before any node sees it.
    void OnWrite(std::function<void(const sim::SimFrame&)> hook)
    {
        std::lock_guard lock(mutex_);
        onWrite_ = std::move(hook);
    }
    // Every frame written, in order.
    std::vector<sim::SimFrame> Writes()
    {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    void ClearWrites()
    {
        std::lock_guard lock(mutex_);
        writes_.clear();
    }

private:
    struct Collector : sim::NodeOutput {
        void Send(const sim::SimFrame& frame, sim::SimTime) override { frames.push_back(frame); }
        std::vector<sim::SimFrame> frames;
    };

    static std::pair<std::uint16_t, std::uint8_t> EntryOf(const sim::SimFrame& frame)
    {
        const auto index =
            static_cast<std::uint16_t>(frame.data[kSdoIndexLow] | frame.data[kSdoIndexHigh] << 8);
        return {index, frame.data[kSdoSubIndex]};
    }

    void Deliver(const std::vector<sim::SimFrame>& frames)
    {
        std::shared_ptr<ICanCallBack> sink;
        {
            std::lock_guard lock(mutex_);
            sink = sink_;
        }
        if (sink == nullptr) return;
        for (const sim::SimFrame& f : frames) {
            test::Receive(*sink, "KVPortal+:0", f.cobId, f.rtr, f.dlc, f.data.data());
        }
    }

    std::mutex mutex_;  // guards every field below
    std::shared_ptr<ICanCallBack> sink_;
    std::vector<std::unique_ptr<sim::TovaNode>> nodes_;
    std::set<std::pair<std::uint16_t, std::uint8_t>> unanswered_;
    std::vector<sim::SimFrame> writes_;
    std::function<void(const sim::SimFrame&)> onWrite_;
};

// A CANopen port opened on an InlineTovaServer with these nodes.
struct InlineTovaPort {
    explicit InlineTovaPort(const std::vector<sim::TovaConfig>& nodes)
        : server(std::make_shared<InlineTovaServer>(nodes)), port(Registry(server))
    {
        port.Connect(0);
        port.Initialise(std::string("0"), std::string("125000"));
    }

    static std::shared_ptr<ComponentRegistry> Registry(std::shared_ptr<InlineTovaServer> server)
    {
        auto registry = std::make_shared<ComponentRegistry>();
        registry->Bind("KVPortal+", ServerFactory{[server] { return server; }, {}});
        return registry;
    }

    std::shared_ptr<InlineTovaServer> server;
    CanopenConnection port;
};

}  // namespace orvane::test

#include "sim/SimBus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <span>
#include <string_view>
#include <thread>

#include "canopen/CanopenConnection.h"
#include "canserver/ComponentRegistry.h"
#include "sim/SimServer.h"
#include "support/ManualSimClock.h"
#include "support/RecordingSink.h"
#include "support/WaitUntil.h"

namespace orvane {
namespace {

using test::RecordingSink;

std::shared_ptr<ComponentRegistry> SimRegistry(std::vector<SimNodeSpec> nodes, bool pacing)
{
    auto registry = std::make_shared<ComponentRegistry>();
    registry->Bind("KVPortal+",
                   ServerFactory{[=] { return std::make_shared<sim::SimServer>(nodes, pacing); }, {}});
    return registry;
}

// A port on a simulated bus, recording its raw lines ("CAN Layer 2").
struct SimPort {
    RecordingSink lines;  // outlives the port, whose callbacks write to it
    CanopenConnection port;
    explicit SimPort(std::shared_ptr<ComponentRegistry> registry) : port(std::move(registry))
    {
        port.SetMessageSink(&lines);
    }
    int Open(const std::string& name, const std::string& rate)
    {
        if (port.Connect(0) != PortConnected) return -1;
        return port.Initialise(name, rate);
    }
};

TEST(SimBus, TwoPortsOnOneNameSeeEachOthersFrames)
{
    auto registry = SimRegistry({}, false);
    SimPort a(registry), b(registry);
    ASSERT_EQ(a.Open("two-ports", "125000"), 0);
    ASSERT_EQ(b.Open("two-ports", "125000"), 0);
    const std::uint8_t data[3] = {0xde, 0xad, 0x01};
    ASSERT_TRUE(a.port.Send(0x123, 0, 3, data));
    ASSERT_TRUE(b.port.Send(0x285, 1, 0, nullptr));
    EXPECT_TRUE(b.lines.WaitFor(" 123 0 3 de ad 01"));
    EXPECT_TRUE(a.lines.WaitFor(" 285 1 0 "));
    // Each sees the other's frame once as incoming; its own only as outgoing.
    auto incoming = [](const RecordingSink& s, const std::string& text) {
        int n = 0;
        for (const auto& [line, kind] : s.Entries()) {
            if (kind == MessageKind::Incoming && line.find(text) != std::string::npos) ++n;
        }
        return n;
    };
    EXPECT_EQ(incoming(b.lines, " 123 0 3"), 1);
    EXPECT_EQ(incoming(a.lines, " 123 0 3"), 0);
}

CanFrame Layer2Frame(std::uint8_t format, std::uint32_t id, std::initializer_list<std::uint8_t> bytes)
{
    CanFrame frame;
    frame.format = format;
    if ((format & kFrameExtended) != 0) {
        frame.extendedId = id;
    } else {
        frame.cobId = static_cast<std::uint16_t>(id);
    }
    SetFrameBytes(frame, std::data(bytes), static_cast<int>(bytes.size()));
    return frame;
}

// Extended and FD frames travel between ports whole; the nodes never hear them: an SDO request,
// an NMT reset or a guard request as 29 bits (or as FD) gets no answer.
TEST(SimBus, Layer2FramesReachPortsButNeverNodes)
{
    auto registry = SimRegistry({{5, 42}}, false);
    SimPort a(registry), b(registry);
    ASSERT_EQ(a.Open("layer2", "125000"), 0);
    ASSERT_EQ(b.Open("layer2", "125000"), 0);
    ASSERT_TRUE(a.lines.WaitFor(" 705 0 1 00")) << "the node booted";
    std::vector<CanFrame> frames = {
        Layer2Frame(kFrameExtended, 0x605, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}),
        Layer2Frame(kFrameFd, 0x605, {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}),
        Layer2Frame(kFrameExtended, 0x000, {0x81, 0x05}),
        Layer2Frame(kFrameFd | kFrameBitRateSwitch, 0x000, {0x81, 0x00}),
        Layer2Frame(kFrameFd | kFrameExtended | kFrameErrorState, 0x1abcdef0,
                    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}),
    };
    CanFrame guard = Layer2Frame(kFrameExtended, 0x705, {});
    guard.rtr = 1;
    frames.push_back(guard);
    for (CanFrame& frame : frames) ASSERT_TRUE(a.port.SendFrame(&frame));
    // A base SDO request after them: once the node has answered it, it has had every earlier frame
    // (and would have answered those first).
    const std::uint8_t upload[8] = {0x40, 0x00, 0x10, 0x00};
    ASSERT_TRUE(a.port.Send(0x605, 0, 8, upload));
    ASSERT_TRUE(a.lines.WaitFor(" 585 "));
    ASSERT_TRUE(b.lines.WaitFor(" 585 "));
    for (const CanFrame& frame : frames) {
        CanFrame seen = frame;
        seen.timeStamp = 0;
        const std::string line = FormatRawLine(seen, false).substr(12);  // without the time
        EXPECT_EQ(b.lines.Count(line), 1) << line;
    }
    EXPECT_EQ(b.lines.Count(" 00000605 0 8 40 00 10 00 00 00 00 00"), 1);
    EXPECT_EQ(b.lines.Count(" 1abcdef0 FD ESI 0 20 00 01 02 03"), 1);
    EXPECT_EQ(a.lines.Count(" 585 "), 1) << "the base request's answer only";
    EXPECT_EQ(a.lines.Count(" 705 0 1 "), 1) << "the boot-up only: no boot-up after a reset, no guard answer";
}

// Arbitration as the wire decides it: base before extended on the same first 11 bits, data before
// remote, then by the rest of the identifier.
TEST(SimBus, ArbitrationKeysOrderFramesAsTheWireDoes)
{
    auto frame = [](std::uint8_t format, std::uint32_t id, bool rtr) {
        sim::SimFrame f;
        f.format = format;
        f.rtr = rtr;
        if ((format & kFrameExtended) != 0) {
            f.extendedId = id;
        } else {
            f.cobId = static_cast<std::uint16_t>(id);
        }
        return f;
    };
    // Each row wins over the next.
    const sim::SimFrame order[] = {
        frame(0, 0x000, false),
        frame(kFrameExtended, 0x00000001, false),
        frame(0, 0x100, false),
        frame(0, 0x100, true),
        frame(kFrameExtended | kFrameFd, 0x100u << 18, false),
        frame(kFrameExtended, (0x100u << 18) | 1, false),
        frame(kFrameExtended, (0x100u << 18) | 1, true),
        frame(kFrameFd, 0x101, false),
        frame(kFrameExtended, 0x1fffffff, false),
    };
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_LT(sim::ArbitrationKey(order[i]), sim::ArbitrationKey(order[i + 1])) << i;
}

TEST(SimBus, NodesBootAndAnswerOnlyAtTheirBitRate)
{
    auto registry = SimRegistry({{5, 42}}, true);
    SimPort right(registry);
    ASSERT_EQ(right.Open("bitrates", "125000"), 0);
    EXPECT_TRUE(right.lines.WaitFor(" 705 0 1 00")) << "boot-up when the bus opens";
    EXPECT_TRUE(right.lines.WaitFor("Bus KVPortal+:bitrates is functioning correctly"));

    SimPort wrong(registry);
    ASSERT_EQ(wrong.Open("bitrates", "250000"), 0);
    EXPECT_TRUE(
        wrong.lines.WaitFor("*ERROR*: Passive error on bus KVPortal+:bitrates. This is usually seen when no "
                            "nodes are connected"));
    ASSERT_TRUE(wrong.port.Send(0x705, 1, 0, nullptr));
    ASSERT_TRUE(right.port.Send(0x705, 1, 0, nullptr));
    EXPECT_TRUE(right.lines.WaitFor(" 705 0 1 7f")) << "guard answer: pre-operational";
    EXPECT_EQ(wrong.lines.Count(" 705 0 1 "), 0) << "no node frame reaches the other bit rate";
    EXPECT_EQ(right.lines.Count(" 705 1 0 "), 1) << "only its own request, not the other rate's";
}

TEST(SimBus, FullTransmitQueueRefusesWithText)
{
    // At 10 kbit/s a frame takes about 11 ms on the wire, so 2000 frames cannot drain in time.
    auto registry = SimRegistry({}, true);
    SimPort port(registry);
    ASSERT_EQ(port.Open("flood", "10000"), 0);
    port.port.SetMessageSink(nullptr);
    const std::uint8_t data[8] = {};
    int refused = 0;
    for (int i = 0; i < 2000 && refused == 0; ++i) {
        if (!port.port.Send(0x100, 0, 8, data)) ++refused;
    }
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(port.port.ErrorText(sim::SimServer::QueueFull), "The transmit queue is full");
}

TEST(SimBus, PacingTakesTheFramesBitTime)
{
    // 100 eight-byte frames at 125 kbit/s take 100 * 111 bits = 88.8 ms on the wire.
    auto clock = std::make_shared<test::ManualSimClock>();
    const auto bus = test::SimBusOnClock("pacing", {}, true, clock);
    auto registry = SimRegistry({}, true);
    SimPort sender(registry), receiver(registry);
    ASSERT_EQ(sender.Open("pacing", "125000"), 0);
    ASSERT_EQ(receiver.Open("pacing", "125000"), 0);
    const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(sender.port.Send(0x200, 0, 8, data));
    ASSERT_TRUE(clock->AdvanceTo(std::chrono::microseconds(88799)));
    EXPECT_EQ(receiver.lines.Count(" 200 0 8 "), 99) << "frames cannot beat the bus's bit time";
    ASSERT_TRUE(clock->AdvanceTo(std::chrono::microseconds(88800)));
    EXPECT_EQ(receiver.lines.Count(" 200 0 8 "), 100);
}

TEST(SimBus, ABusThreadComingLateKeepsTheBusTimeLine)
{
    // The bus thread finds the time 50 ms on: the frames waiting meanwhile went back to back from
    // when they were sent (every 888 µs), and a node's answer followed the end of its request.
    auto clock = std::make_shared<test::ManualSimClock>();
    const auto bus = test::SimBusOnClock("late", {{5, 42}}, true, clock);
    auto registry = SimRegistry({{5, 42}}, true);
    SimPort sender(registry), receiver(registry);
    ASSERT_EQ(sender.Open("late", "125000"), 0);
    ASSERT_EQ(receiver.Open("late", "125000"), 0);
    ASSERT_TRUE(clock->AdvanceTo(std::chrono::milliseconds(1)));  // past node 5's boot-up
    const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(sender.port.Send(0x200, 0, 8, data));
    ASSERT_TRUE(clock->JumpTo(std::chrono::microseconds(1000 + 50000)));
    EXPECT_EQ(receiver.lines.Count(" 200 0 8 "), 56) << "50 ms hold 56 whole frames of 888 µs";
    ASSERT_TRUE(clock->AdvanceTo(std::chrono::microseconds(1000 + 88800)));
    EXPECT_EQ(receiver.lines.Count(" 200 0 8 "), 100);

    const std::uint8_t upload[8] = {0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0};
    ASSERT_TRUE(sender.port.Send(0x605, 0, 8, upload));
    ASSERT_TRUE(clock->JumpTo(clock->Now() + std::chrono::milliseconds(10)));
    EXPECT_EQ(receiver.lines.Count(" 605 0 8 "), 1);
    EXPECT_EQ(receiver.lines.Count(" 585 0 8 "), 1) << "the answer waited for the bus thread";
}

TEST(SimBus, ClosingWhileFramesFlowNeverDeliversAfterClose)
{
    auto registry = SimRegistry({}, false);
    SimPort sender(registry);
    ASSERT_EQ(sender.Open("close-while-flowing", "125000"), 0);
    sender.port.SetMessageSink(nullptr);
    struct Counting : PortConnection {
        using PortConnection::PortConnection;
        void HandleReceived(const CanFrame&) override { ++received; }
        std::atomic<int> received{0};
    };
    // A port open throughout: what it receives after a close shows the bus delivering on.
    Counting witness(registry);
    ASSERT_EQ(witness.Connect(0), PortConnected);
    ASSERT_EQ(witness.Initialise(std::string("close-while-flowing"), std::string("125000")), 0);
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const std::uint8_t data[8] = {};
        while (!stop.load()) sender.port.Send(0x181, 0, 8, data);
    });
    for (int round = 0; round < 30; ++round) {
        auto port = std::make_unique<Counting>(registry);
        ASSERT_EQ(port->Connect(0), PortConnected);
        ASSERT_EQ(port->Initialise(std::string("close-while-flowing"), std::string("125000")), 0);
        while (port->received.load() < 5) std::this_thread::yield();
        port->Close();
        const int atClose = port->received.load();
        // Two more frames to the witness: the second one's delivery began after the close.
        const int seen = witness.received.load();
        EXPECT_TRUE(test::WaitUntil([&] { return witness.received.load() >= seen + 2; }));
        EXPECT_EQ(port->received.load(), atClose);
    }
    stop.store(true);
    flood.join();
    witness.Close();
}

TEST(SimServer, RefusesWhatItCannotDo)
{
    struct Quiet : ICanCallBack {
        int OnFrames(const char*, std::span<const CanFrame>) override { return 0; }
        int OnBusStatus(const char*, int, const std::uint64_t*) override { return 0; }
        int OnBusError(const char*, std::int32_t, std::string_view, const std::uint64_t*) override
        {
            return 0;
        }
    };
    auto server = std::make_shared<sim::SimServer>(std::vector<SimNodeSpec>{}, false);
    const std::uint8_t data[8] = {};
    EXPECT_EQ(server->OpenBus("KVPortal+:refuse", "125000"), sim::SimServer::NoSink);
    EXPECT_EQ(server->WriteFrame("KVPortal+:refuse", 1, 0, data), sim::SimServer::NotOpen);
    EXPECT_EQ(server->Advise(std::make_shared<Quiet>()), 0);
    for (const char* rate : {"", "abc", "125000x", "999", "2000000", "-125000"}) {
        EXPECT_EQ(server->OpenBus("KVPortal+:refuse", rate), sim::SimServer::InvalidBitRate) << rate;
    }
    ASSERT_EQ(server->OpenBus("KVPortal+:refuse", "125000"), 0);
    EXPECT_EQ(server->WriteFrame("KVPortal+:other", 1, 0, data), sim::SimServer::WrongInterface);
    EXPECT_EQ(server->WriteFrame("KVPortal+:refuse", 0x800, 0, data), sim::SimServer::InvalidFrame);
    EXPECT_EQ(server->WriteFrame("KVPortal+:refuse", 0x7FF, 9, data), sim::SimServer::InvalidFrame);
    EXPECT_EQ(server->WriteFrame("KVPortal+:refuse", 0x7FF, 8, data), 0);
    CanFrame layer2;
    layer2.format = kFrameExtended;
    layer2.extendedId = 0x20000000;
    EXPECT_EQ(server->WriteLayer2Frame("KVPortal+:refuse", layer2), sim::SimServer::InvalidLayer2Frame);
    layer2.extendedId = 0x1fffffff;
    layer2.dlc = 9;
    EXPECT_EQ(server->WriteLayer2Frame("KVPortal+:refuse", layer2), sim::SimServer::InvalidLayer2Frame);
    layer2.format = kFrameFd;
    layer2.cobId = 0x800;
    EXPECT_EQ(server->WriteLayer2Frame("KVPortal+:refuse", layer2), sim::SimServer::InvalidLayer2Frame);
    layer2.cobId = 0x7ff;
    layer2.rtr = 1;
    EXPECT_EQ(server->WriteLayer2Frame("KVPortal+:refuse", layer2), sim::SimServer::InvalidLayer2Frame)
        << "FD has no remote requests";
    layer2.rtr = 0;
    layer2.dlc = 15;
    EXPECT_EQ(server->WriteLayer2Frame("KVPortal+:refuse", layer2), 0);
    layer2.format = 0;
    EXPECT_EQ(server->WriteLayer2Frame("KVPortal+:refuse", layer2), sim::SimServer::InvalidLayer2Frame)
        << "a base frame is no layer-2 frame";
    std::optional<std::wstring> text;
    server->GetErrorText(12345, text);
    EXPECT_FALSE(text.has_value());
}

// A sink that lets go of the last reference to its bus from inside its own callback, and notes
// where it ends.
class ReleasingSink : public ICanCallBack {
public:
    struct Notes {
        std::atomic<bool> handedOver{false};  // the test holds no reference any more
        std::atomic<bool> gone{false};
        std::atomic<bool> endedOnBusThread{false};
    };
    ReleasingSink(std::shared_ptr<sim::SimBus> bus, Notes& notes) : bus_(std::move(bus)), notes_(notes) {}
    ~ReleasingSink() override
    {
        notes_.endedOnBusThread.store(std::this_thread::get_id() == busThread_);
        notes_.gone.store(true);
    }
    int OnFrames(const char*, std::span<const CanFrame>) override
    {
        while (!notes_.handedOver.load()) std::this_thread::yield();  // until ours is the last reference
        busThread_ = std::this_thread::get_id();
        bus_.reset();  // only the first frame holds anything
        return 0;
    }
    int OnBusStatus(const char*, int, const std::uint64_t*) override { return 0; }
    int OnBusError(const char*, std::int32_t, std::string_view, const std::uint64_t*) override { return 0; }

private:
    std::shared_ptr<sim::SimBus> bus_;  // touched only on the bus thread once attached
    Notes& notes_;
    std::thread::id busThread_;  // written on the bus thread before the bus can end
};

TEST(SimBus, LastOwnerLettingGoInsideACallbackEndsTheBusAfterTheCallback)
{
    ReleasingSink::Notes notes;
    {
        sim::SimBus::Config config;
        config.nodes = {{5, 42}};
        config.pacing = false;
        std::shared_ptr<sim::SimBus> bus = sim::SimBus::Acquire("released-by-callback", config);
        bus->Attach(125000, std::make_shared<ReleasingSink>(bus, notes));  // the boot-up reaches the sink
    }
    notes.handedOver.store(true);
    // The bus, and with it the endpoint holding the sink, ends once the callback has returned.
    EXPECT_TRUE(test::WaitUntil([&] { return notes.gone.load(); }));
    EXPECT_FALSE(notes.endedOnBusThread.load()) << "the bus was destroyed on its own running thread";
}

}  // namespace
}  // namespace orvane

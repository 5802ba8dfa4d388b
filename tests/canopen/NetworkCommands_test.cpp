/*
 * Checks the free CANopen send functions (SYNC, NMT, node guarding, PDO requests, user frames and
 * the bus scan) against a scripted port that records every write. It also checks the node-ID range
 * rules. Then it runs the real CanopenConnection and SdoClient against simulated nodes, which a
 * ComponentRegistry serves under the "KVPortal+" name. Last, it checks TimedSync's menu state and
 * its periodic sending thread.
 */
#include "canopen/NetworkCommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "canopen/CanopenConnection.h"
#include "canopen/SdoClient.h"
#include "canopen/TimedSync.h"
#include "sim/SimServer.h"
#include "support/FakeServer.h"
#include "support/ManualSimClock.h"
#include "support/RecordingSink.h"

namespace orvane {
namespace {

using Bytes = std::array<std::uint8_t, 8>;

using ScriptedPort = test::FakePort;

// Each row sends through a fresh scripted port, so exactly one write is expected. COB-IDs are a
// base plus the node: guard 0x700+5 = 0x705, PDO request 0x280+5 = 0x285 for PDO 2, user frame
// 0x200+5 = 0x205. Node 0 gives the bare base, 0x700.
TEST(NetworkCommands, FramesTable)
{
    struct Row {
        const char* what;
        std::function<bool(PortConnection&)> send;
        std::uint16_t cobId;
        bool remote;
        std::uint8_t dlc;
        Bytes data;
    };
    // Ten bytes, more than one frame holds: the "user 12" row shows the length clamped to 8, while
    // -1 and a null buffer still send an empty data frame.
    const std::uint8_t user[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Row rows[] = {
        {"sync", [](auto& p) { return SendSync(p); }, 0x080, false, 0, {}},
        {"start", [](auto& p) { return SendNmt(p, NmtCommand::Start, 5); }, 0x000, false, 2, {0x01, 5}},
        {"stop all", [](auto& p) { return SendNmt(p, NmtCommand::Stop, 0); }, 0x000, false, 2, {0x02, 0}},
        {"reset", [](auto& p) { return SendNmt(p, NmtCommand::Reset, 0); }, 0x000, false, 2, {0x81, 0}},
        {"pre-op",
         [](auto& p) { return SendNmt(p, NmtCommand::PreOperational, 9); },
         0x000,
         false,
         2,
         {0x80, 9}},
        {"reset comm",
         [](auto& p) { return SendNmt(p, NmtCommand::ResetCommunication, 9); },
         0x000,
         false,
         2,
         {0x82, 9}},
        {"guard", [](auto& p) { return SendNodeGuard(p, 5); }, 0x705, true, 0, {}},
        {"guard all", [](auto& p) { return SendNodeGuard(p, 0); }, 0x700, true, 0, {}},
        {"rtr pdo2", [](auto& p) { return SendPdoRequest(p, 2, 5); }, 0x285, true, 0, {}},
        {"rtr pdo3", [](auto& p) { return SendPdoRequest(p, 3, 5); }, 0x385, true, 0, {}},
        {"user 3", [&](auto& p) { return SendUserFrame(p, 5, 0x200, 3, user); }, 0x205, false, 3, {1, 2, 3}},
        {"user 12",
         [&](auto& p) { return SendUserFrame(p, 5, 0x300, 12, user); },
         0x305,
         false,
         8,
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"user -1", [&](auto& p) { return SendUserFrame(p, 5, 0x400, -1, user); }, 0x405, false, 0, {}},
        {"user null", [](auto& p) { return SendUserFrame(p, 5, 0x400, 4, nullptr); }, 0x405, false, 0, {}},
    };
    for (const Row& r : rows) {
        ScriptedPort p;
        EXPECT_TRUE(r.send(p.port)) << r.what;
        const auto writes = p.server->Writes();
        ASSERT_EQ(writes.size(), 1u) << r.what;
        EXPECT_EQ(writes[0].cobId, r.cobId) << r.what;
        EXPECT_EQ(writes[0].remote, r.remote) << r.what;
        // A remote request carries no data, so only data frames have their DLC and their first dlc
        // bytes compared.
        if (!r.remote) {
            EXPECT_EQ(writes[0].dlc, r.dlc) << r.what;
            EXPECT_TRUE(std::equal(r.data.begin(), r.data.begin() + r.dlc, writes[0].data.begin())) << r.what;
        }
    }
    ScriptedPort p;
    // 0x55 is none of the NmtCommand values: SendNmt reports failure rather than sending a made-up
    // command byte.
    EXPECT_FALSE(SendNmt(p.port, static_cast<NmtCommand>(0x55), 0));
    EXPECT_TRUE(p.server->Writes().empty()) << "an unknown command sends nothing";
}

// The scan writes one SDO upload request (0x40, index 0x1000, subindex 0) on 0x600+node for every
// ID 0 to 127. Node 0 is included, and no write waits for an answer.
TEST(NetworkCommands, ScanSends128UploadsBackToBack)
{
    ScriptedPort p;
    ScanBus(p.port);
    const auto writes = p.server->Writes();
    ASSERT_EQ(writes.size(), 128u);
    for (int node = 0; node < 128; ++node) {
        EXPECT_EQ(writes[node].cobId, 0x600 + node);
        EXPECT_EQ(writes[node].data, (Bytes{0x40, 0x00, 0x10, 0x00, 0, 0, 0, 0}));
    }
}

// NMT takes 0 to mean every node, so 0 is valid there. A guard or PDO request needs a real node,
// so RTR needs 1 to 127.
TEST(NetworkCommands, NodeChecks)
{
    EXPECT_TRUE(IsValidNodeForNmt(0));
    EXPECT_TRUE(IsValidNodeForNmt(127));
    EXPECT_FALSE(IsValidNodeForNmt(-1));
    EXPECT_FALSE(IsValidNodeForNmt(128));
    EXPECT_FALSE(IsValidNodeForRtr(0));
    EXPECT_TRUE(IsValidNodeForRtr(1));
    EXPECT_FALSE(IsValidNodeForRtr(128));
}

// The real client against simulated TOVA nodes on a simulated bus (on the clock given, if any).
struct SimulatedBus {
    // Static so that the capture-less factory lambda below can still reach the node list.
    static inline const std::vector<SimNodeSpec> kNodes{{5, 42}, {6, 36}};
    // Set only when a clock is given; it holds the bus built on that clock for the life of the
    // fixture.
    std::shared_ptr<sim::SimBus> held;
    std::shared_ptr<ComponentRegistry> registry = std::make_shared<ComponentRegistry>();
    // Declared before port, so it is destroyed after it and port callbacks never write into a
    // destroyed sink.
    test::RecordingSink lines;  // outlives the port, whose callbacks write to it
    CanopenConnection port{registry};
    // The order matters: the factory is bound before Connect(0), and the sink is set before the
    // bus opens, so that early boot-up lines are recorded.
    explicit SimulatedBus(const std::string& name, std::shared_ptr<sim::SimBus::Clock> clock = nullptr)
    {
        if (clock != nullptr) held = test::SimBusOnClock(name, kNodes, false, std::move(clock));
        registry->Bind("KVPortal+",
                       ServerFactory{[] { return std::make_shared<sim::SimServer>(kNodes, false); }, {}});
        port.SetMessageSink(&lines);
        port.SetDisplayFormat(0);
        EXPECT_EQ(port.Connect(0), PortConnected);
        EXPECT_EQ(port.Initialise(name, std::string("125000")), 0);
    }
};

TEST(NetworkCommands, ScanFindsExactlyTheSimulatedNodes)
{
    auto clock = std::make_shared<test::ManualSimClock>();
    SimulatedBus bus("scan", clock);
    // Boot-ups may already have entered the nodes; the scan must find them either way.
    ScanBus(bus.port);
    // On the manual clock the nodes answer only when time is advanced, so the node list is read
    // only after this.
    ASSERT_TRUE(clock->Advance(std::chrono::milliseconds(50)));  // every answer, and 50 ms more
    EXPECT_EQ(bus.port.Nodes().Nodes(), (std::vector<int>{5, 6}));
}

TEST(NetworkCommands, NmtAndGuardingAgainstTheNode)
{
    // No clock: the bus runs on its own time, so the test waits on logged lines instead.
    SimulatedBus bus("nmt");
    // A boot-up loses arbitration to every lower identifier, so wait for both before guarding.
    ASSERT_TRUE(bus.lines.WaitFor(" 705 0 1 00"));
    ASSERT_TRUE(bus.lines.WaitFor(" 706 0 1 00"));
    SdoClient sdo(bus.port);
    int size = 0;
    Bytes data{};
    // A first SDO read of object 0x1000 proves node 5 answers before any state is probed.
    ASSERT_TRUE(sdo.ReadSdo(5, 0x1000, 0, &size, &data));
    EXPECT_EQ(size, 4);

    // Clearing first keeps an older answer from matching. The answer byte follows the matched text
    // as hex, and & 0x7F drops the toggle bit: "85" gives 0x85 & 0x7F = 0x05. The result is -1 if
    // no answer line is found.
    auto guardState = [&](int node) {
        bus.lines.Clear();
        SendNodeGuard(bus.port, node);
        char text[32];
        // %03x gives the lowercase three-digit form used in the log, e.g. 0x705 prints as "705".
        std::snprintf(text, sizeof text, " %03x 0 1 ", 0x700 + node);
        EXPECT_TRUE(bus.lines.WaitFor(text));
        for (const auto& line : bus.lines.Lines()) {
            const auto at = line.find(text);
            if (at != std::string::npos)
                return std::stoi(line.substr(at + std::strlen(text)), nullptr, 16) & 0x7F;
        }
        return -1;
    };
    EXPECT_EQ(guardState(5), 0x7F) << "pre-operational after boot";
    SendNmt(bus.port, NmtCommand::Start, 5);
    EXPECT_EQ(guardState(5), 0x05) << "operational";
    EXPECT_EQ(guardState(6), 0x7F) << "node 6 was not addressed";
    // Node 0 addresses every node, which is why node 6 stops too.
    SendNmt(bus.port, NmtCommand::Stop, 0);
    EXPECT_EQ(guardState(6), 0x04) << "stopped, addressed to all";
    EXPECT_FALSE(sdo.ReadSdo(6, 0x1000, 0, &size, &data)) << "no SDO in stopped state";
    // A reset node sends a boot-up again, which the next line waits for.
    SendNmt(bus.port, NmtCommand::Reset, 6);
    EXPECT_TRUE(bus.lines.WaitFor(" 706 0 1 00")) << "boot-up after reset";
}

// The bus goes with its last port; its nodes stay, as on a machine while the laptop is unplugged:
// stored values are there when a port opens the bus again, unstored ones are not.
TEST(NetworkCommands, StoredValuesOutliveTheBus)
{
    // In an expedited upload answer the value starts at byte 4, little-endian: {0xF4, 0x01} reads
    // as 0x01F4 = 500.
    auto read = [](SdoClient& sdo, int index) {
        int size = 0;
        Bytes data{};
        EXPECT_TRUE(sdo.ReadSdo(5, index, 0, &size, &data));
        return data[4] | data[5] << 8;
    };
    {
        SimulatedBus bus("power cycle");
        ASSERT_TRUE(bus.lines.WaitFor(" 705 0 1 00"));
        SdoClient sdo(bus.port);
        // Life time factor 3, then "save" to 0x1010 subindex 2 stores the communication
        // parameters. The guard time 500 is written after the store, so it stays unstored.
        ASSERT_TRUE(sdo.WriteSdo(5, 0x100D, 0, {3, 0, 0, 0}, 1, true));
        ASSERT_TRUE(sdo.WriteSdo(5, 0x1010, 2, {'s', 'a', 'v', 'e'}, 4, true));
        ASSERT_TRUE(sdo.WriteSdo(5, 0x100C, 0, {0xF4, 0x01, 0, 0}, 2, true));
        EXPECT_EQ(read(sdo, 0x100C), 500);
    }
    // The first bus closed with its only port at the end of the scope above; the same name opens a
    // new bus on the same nodes.
    SimulatedBus bus("power cycle");
    ASSERT_TRUE(bus.lines.WaitFor(" 705 0 1 00")) << "the nodes power on anew";
    SdoClient sdo(bus.port);
    // Stored 0x100D comes back as 3, while unstored 0x100C is back to 0.
    EXPECT_EQ(read(sdo, 0x100D), 3);
    EXPECT_EQ(read(sdo, 0x100C), 0);
}

// The active entry is enabled only while the interval is positive. A negative interval is clamped
// to 0 and clears the active flag.
TEST(TimedSync, MenuStatesAndClampedPeriod)
{
    TimedSync sync([] {});
    EXPECT_FALSE(sync.ActiveEntryEnabled());
    sync.SetTimedSyncActive(true);
    sync.SetSyncInterval(-3);
    EXPECT_EQ(sync.SyncIntervalSeconds(), 0);
    EXPECT_FALSE(sync.TimedSyncActive()) << "no interval clears the active flag";
    sync.SetSyncInterval(2);
    EXPECT_TRUE(sync.ActiveEntryEnabled());
    EXPECT_FALSE(sync.ActiveEntryChecked());
    sync.SetTimedSyncActive(true);
    EXPECT_TRUE(sync.ActiveEntryChecked());
    EXPECT_EQ(TimedSync::PeriodFor(2), std::chrono::milliseconds(2000));
    // 2147483647 s is far beyond 32 bits in milliseconds, so the period is capped at 4294967294 ms
    // instead of wrapping.
    EXPECT_EQ(TimedSync::PeriodFor(2147483647), std::chrono::milliseconds(4294967294LL))
        << "clamped, not wrapped";
}

TEST(TimedSync, SendsAtOnceThenPeriodicallyAndStopsCleanly)
{
    std::mutex m;
    std::condition_variable cv;
    int sent = 0;
    // The callback counts sends under the mutex and wakes the waiting test on each one.
    TimedSync sync([&] {
        std::lock_guard lock(m);
        ++sent;
        cv.notify_all();
    });
    sync.SetSyncInterval(1);
    sync.SetTimedSyncActive(true);
    ASSERT_TRUE(sync.RestartTimedSync());
    {
        std::unique_lock lock(m);
        // Two sends are expected with a 1 s interval: one at once and one after the first period.
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return sent >= 2; }));
    }
    // Restarting with interval 0 still succeeds, but it leaves no thread running.
    sync.SetSyncInterval(0);
    ASSERT_TRUE(sync.RestartTimedSync());
    EXPECT_FALSE(sync.Running());
    int atStop = 0;
    {
        std::lock_guard lock(m);
        atStop = sent;
    }
    // Restarting with a long period sends one SYNC at once and stops promptly.
    sync.SetSyncInterval(3600);
    sync.SetTimedSyncActive(true);
    ASSERT_TRUE(sync.RestartTimedSync());
    {
        std::unique_lock lock(m);
        EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return sent == atStop + 1; }));
    }
    // Stop must return well within the 3600 s period, so the thread's wait has to end on a stop.
    const auto start = std::chrono::steady_clock::now();
    sync.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace orvane

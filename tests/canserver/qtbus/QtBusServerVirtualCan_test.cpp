// End-to-end tests of the QtSerialBus adapter over the virtualcan plugin (TCP on localhost).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "canserver/qtbus/QtBusResult.h"
#include "canserver/qtbus/QtBusServer.h"
#include "canserver/qtbus/QtBusTestSupport.h"
#include "traffic/CanFrame.h"

namespace orvane::test {
namespace {

constexpr const char* kBus = "NIPortal+:can0";

// Endpoint keeps the sink apart from the server it was advised to, so a test can still read what
// the sink heard after it has let go of the server, as the destruction tests below do.
struct Endpoint {
    std::shared_ptr<QtBusServer> server;
    std::shared_ptr<RecordingSink> sink;
};

// Each server is built over virtualcan with VirtualCanPattern(), which main turns into a loopback
// TCP address on a port of this process when it finds a free one. EXPECT is used rather than
// ASSERT because gtest's fatal assertions only work in functions returning void.
Endpoint MakeEndpoint()
{
    Endpoint endpoint{std::make_shared<QtBusServer>("virtualcan", VirtualCanPattern()),
                      std::make_shared<RecordingSink>()};
    EXPECT_EQ(endpoint.server->Advise(endpoint.sink), 0);
    return endpoint;
}

// Every endpoint opens the same bus name at 125000, so separate servers opened this way share one
// virtual bus and hear each other's frames.
Endpoint OpenEndpoint(const char* bus = kBus)
{
    Endpoint endpoint = MakeEndpoint();
    EXPECT_EQ(endpoint.server->OpenBus(bus, "125000"), 0);
    return endpoint;
}

class QtBusVirtualCanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_FAIL in SetUp is a fatal failure, so gtest skips the test body and reports the
        // test as failed rather than skipped.
        if (!QtBusServer::PluginAvailable("virtualcan")) GTEST_FAIL() << "virtualcan plugin missing";
    }
};

TEST_F(QtBusVirtualCanTest, DataFramesAndRemoteRequestsCrossTheBus)
{
    Endpoint sender = OpenEndpoint();
    Endpoint receiver = OpenEndpoint();

    struct Row {
        std::uint16_t cobId;
        bool remote;
        std::vector<std::uint8_t> data;
    };
    // The rows cover a full eight-byte frame, the lowest identifier 0x000, an empty data frame,
    // the highest 11-bit identifier 0x7ff and a remote request.
    const std::vector<Row> rows = {
        {0x605, false, {0x40, 0x00, 0x10, 0x00, 0xaa, 0xbb, 0xcc, 0xdd}},
        {0x000, false, {0x01, 0x05}},
        {0x080, false, {}},
        {0x7ff, false, {0xff}},
        {0x705, true, {}},
    };
    // before and after bracket the whole exchange; each stamp may lie up to kTicksPerSecond
    // outside that window and still pass.
    const std::uint64_t before = CurrentTimeStamp();
    for (const Row& row : rows) {
        const int result =
            row.remote ? sender.server->WriteRemoteRequest(kBus, row.cobId)
                       : sender.server->WriteFrame(
                             kBus, row.cobId, static_cast<std::uint8_t>(row.data.size()), row.data.data());
        ASSERT_EQ(result, 0) << std::hex << row.cobId;
    }
    ASSERT_TRUE(receiver.sink->WaitForFrames(rows.size()));
    const std::uint64_t after = CurrentTimeStamp();

    const std::vector<ReceivedFrame> frames = receiver.sink->Frames();
    ASSERT_EQ(frames.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        // Shorter payloads are expected padded with zeros to eight bytes, e.g. {0x01, 0x05}
        // becomes 01 05 00 00 00 00 00 00.
        std::array<std::uint8_t, 8> expected{};
        std::copy(rows[i].data.begin(), rows[i].data.end(), expected.begin());
        EXPECT_EQ(frames[i].busName, kBus);
        EXPECT_EQ(frames[i].cobId, rows[i].cobId);
        // flags is 1 for a remote request and 0 for a data frame.
        EXPECT_EQ(frames[i].flags, rows[i].remote ? 1u : 0u);
        EXPECT_EQ(frames[i].dlc, rows[i].data.size());
        EXPECT_EQ(frames[i].data, expected);
        ASSERT_TRUE(frames[i].stamp.has_value());
        // Stamps of this millennium, taken while the test ran (virtualcan stamps at reception).
        EXPECT_GE(*frames[i].stamp + kTicksPerSecond, before);
        EXPECT_LE(*frames[i].stamp, after + kTicksPerSecond);
        // Frames reach the sink on a thread of the adapter, never on the test's own thread.
        EXPECT_NE(frames[i].thread, std::this_thread::get_id());
    }
    EXPECT_TRUE(sender.sink->Frames().empty()) << "a sender does not hear its own frames";
}

// Extended and FD frames cross the virtual bus whole: identifier, format bits, FD DLC code, flags
// and every byte.
TEST_F(QtBusVirtualCanTest, ExtendedAndFdFramesCrossTheBus)
{
    Endpoint sender = OpenEndpoint();
    Endpoint receiver = OpenEndpoint();
    struct Row {
        std::uint8_t format;
        std::uint32_t id;
        std::uint8_t rtr;
        int length;
    };
    // The rows hold an extended remote request with no data, an FD frame of 12 bytes with bit-rate
    // switch, one of the full 64 bytes with the error-state bit, and an empty FD frame.
    const Row rows[] = {
        {kFrameExtended, 0x1abcdef0, 0, 8},
        {kFrameExtended, 0x00000705, 0, 1},
        {kFrameExtended, 0x18ff0001, 1, 0},
        {kFrameFd | kFrameBitRateSwitch, 0x123, 0, 12},
        {kFrameFd | kFrameExtended | kFrameErrorState, 0x00000000, 0, 64},
        {kFrameFd, 0x7ff, 0, 0},
    };
    std::vector<CanFrame> sent;
    for (const Row& row : rows) {
        CanFrame frame;
        frame.format = row.format;
        frame.rtr = row.rtr;
        if ((row.format & kFrameExtended) != 0) {
            frame.extendedId = row.id;
        } else {
            // A standard identifier goes into the 16-bit cobId, which holds the largest one,
            // 0x7ff, without loss.
            frame.cobId = static_cast<std::uint16_t>(row.id);
        }
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(row.length));
        for (int i = 0; i < row.length; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 3);
        SetFrameBytes(frame, bytes.data(), row.length);
        ASSERT_EQ(sender.server->WriteLayer2Frame(kBus, frame), 0) << std::hex << row.id;
        sent.push_back(frame);
    }
    ASSERT_TRUE(receiver.sink->WaitForFrames(sent.size()));
    const std::vector<ReceivedFrame> frames = receiver.sink->Frames();
    ASSERT_EQ(frames.size(), sent.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        const CanFrame& got = frames[i].whole;
        EXPECT_EQ(got.format, sent[i].format);
        // FrameIdentifier compares whichever identifier field the format selects, so extended and
        // standard rows are checked alike.
        EXPECT_EQ(FrameIdentifier(got), FrameIdentifier(sent[i]));
        EXPECT_EQ(got.rtr, sent[i].rtr);
        EXPECT_EQ(got.dlc, sent[i].dlc);
        EXPECT_EQ(got.data, sent[i].data);
        EXPECT_EQ(got.fdData, sent[i].fdData);
    }
    EXPECT_TRUE(sender.sink->Frames().empty()) << "a sender does not hear its own frames";
}

TEST_F(QtBusVirtualCanTest, BurstOfFramesArrivesCompleteAndInOrder)
{
    Endpoint sender = OpenEndpoint();
    Endpoint receiver = OpenEndpoint();
    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i) {
        const std::uint8_t data[2] = {static_cast<std::uint8_t>(i & 0xff), static_cast<std::uint8_t>(i >> 8)};
        // The identifier cycles through 0x600 to 0x67f, repeating every 128 frames.
        ASSERT_EQ(sender.server->WriteFrame(kBus, 0x600 + (i % 128), 2, data), 0) << i;
    }
    ASSERT_TRUE(receiver.sink->WaitForFrames(kCount)) << receiver.sink->FrameCount();
    const std::vector<ReceivedFrame> frames = receiver.sink->Frames();
    ASSERT_EQ(frames.size(), static_cast<std::size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(frames[i].cobId, 0x600 + (i % 128));
        EXPECT_EQ(frames[i].data[0] | (frames[i].data[1] << 8), i);
    }
}

TEST_F(QtBusVirtualCanTest, OpenBusRefusesWhatItCannotOpen)
{
    struct Row {
        const char* interfaceName;
        const char* bitRate;
        std::int32_t result;
        const char* textPart;
    };
    // The rows hold unknown device names, an empty name after the prefix, and rate strings that
    // are not numbers, empty, zero or 2000000; each expects its result code and a piece of the
    // error text.
    const Row rows[] = {
        {"NIPortal+:can7", "125000", kQtBusUnknownDevice, "can7"},
        {"NIPortal+:bogus", "125000", kQtBusUnknownDevice, "bogus"},
        {"NIPortal+:", "125000", kQtBusBadArgument, "NIPortal+:"},
        {kBus, "12x", kQtBusBadBitRate, "12x"},
        {kBus, "", kQtBusBadBitRate, "Bit rate"},
        {kBus, "0", kQtBusBadBitRate, "Bit rate"},
        {kBus, "2000000", kQtBusBadBitRate, "2000000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.interfaceName + std::string(" ") + row.bitRate);
        // A fresh endpoint per row keeps one refusal from changing the outcome of the next.
        Endpoint endpoint = MakeEndpoint();
        const int result = endpoint.server->OpenBus(row.interfaceName, row.bitRate);
        EXPECT_EQ(result, row.result);
        std::optional<std::wstring> text;
        endpoint.server->GetErrorText(result, text);
        EXPECT_NE(Narrow(text).find(row.textPart), std::string::npos) << Narrow(text);
        // The refused bus stays closed.
        const std::uint8_t data[1] = {1};
        // Writing on the refused name returns kQtBusNotOpen, so a failed open leaves no bus
        // behind.
        EXPECT_EQ(endpoint.server->WriteFrame(row.interfaceName, 0x100, 1, data), kQtBusNotOpen);
    }
}

TEST_F(QtBusVirtualCanTest, WritesFailCleanlyUnlessTheBusIsOpen)
{
    Endpoint endpoint = MakeEndpoint();
    const std::uint8_t data[8] = {};
    EXPECT_EQ(endpoint.server->WriteFrame(kBus, 0x100, 8, data), kQtBusNotOpen);
    EXPECT_EQ(endpoint.server->WriteRemoteRequest(kBus, 0x700), kQtBusNotOpen);
    std::optional<std::wstring> text;
    endpoint.server->GetErrorText(kQtBusNotOpen, text);
    EXPECT_NE(Narrow(text).find("not open"), std::string::npos) << Narrow(text);

    ASSERT_EQ(endpoint.server->OpenBus(kBus, "125000"), 0);
    EXPECT_EQ(endpoint.server->WriteFrame("NIPortal+:can1", 0x100, 8, data), kQtBusNotOpen) << "another bus";
    // 0x800 is one above the largest 11-bit identifier 0x7ff, and a DLC of 9 is one above eight.
    EXPECT_EQ(endpoint.server->WriteFrame(kBus, 0x800, 8, data), kQtBusBadFrame);
    EXPECT_EQ(endpoint.server->WriteFrame(kBus, 0x100, 9, data), kQtBusBadFrame);
    // A null buffer is refused with eight bytes to send but accepted with none, as the next line
    // shows.
    EXPECT_EQ(endpoint.server->WriteFrame(kBus, 0x100, 8, nullptr), kQtBusBadArgument);
    EXPECT_EQ(endpoint.server->WriteFrame(kBus, 0x100, 0, nullptr), 0);
}

TEST_F(QtBusVirtualCanTest, ReopeningSwitchesTheBus)
{
    Endpoint listener0 = OpenEndpoint("NIPortal+:can0");
    Endpoint listener1 = OpenEndpoint("NIPortal+:can1");
    Endpoint sender = OpenEndpoint("NIPortal+:can0");
    // Opening can1 on a server already on can0 moves it there: the write on can0 below is refused
    // with kQtBusNotOpen.
    ASSERT_EQ(sender.server->OpenBus("NIPortal+:can1", "250000"), 0);
    const std::uint8_t data[1] = {0x42};
    ASSERT_EQ(sender.server->WriteFrame("NIPortal+:can1", 0x181, 1, data), 0);
    EXPECT_EQ(sender.server->WriteFrame("NIPortal+:can0", 0x181, 1, data), kQtBusNotOpen);
    ASSERT_TRUE(listener1.sink->WaitForFrames(1));
    EXPECT_EQ(listener1.sink->Frames()[0].busName, "NIPortal+:can1");
    EXPECT_EQ(listener1.sink->Frames()[0].data[0], 0x42);
}

// Keeps writing on one thread until told to stop.
class Writer {
public:
    // The thread starts in the initializer list; thread_ is declared last, so stop_ and written_
    // already exist when it first reads them.
    explicit Writer(std::shared_ptr<QtBusServer> server)
        : thread_([this, server] {
              std::uint8_t data[8] = {};
              while (!stop_) {
                  ++data[0];
                  // The result is not checked, so written_ counts attempts whether or not they
                  // were sent.
                  server->WriteFrame(kBus, 0x181, 8, data);
                  ++written_;
              }
          })
    {
    }
    // Setting stop_ before join ends the loop; without it join would wait for ever.
    ~Writer()
    {
        stop_ = true;
        thread_.join();
    }
    int Written() const { return written_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<int> written_{0};
    std::thread thread_;
};

TEST_F(QtBusVirtualCanTest, DestroyingAServerWhileFramesFlowEndsItsCallbacks)
{
    Endpoint sender = OpenEndpoint();
    Endpoint observer = OpenEndpoint();
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        Endpoint victim = OpenEndpoint();
        Writer writer(sender.server);
        // Waiting for ten frames makes sure callbacks are flowing into the victim when its server
        // goes.
        ASSERT_TRUE(victim.sink->WaitForFrames(10));
        victim.server.reset();  // the last owner
        const std::size_t seenAtDestruction = victim.sink->FrameCount();
        // Frames keep flowing: the observer hears more of them, the destroyed server's sink none.
        const std::size_t observed = observer.sink->FrameCount();
        // Fifty more frames at the observer give any late callback time to reach the victim's sink
        // and show up in the count.
        ASSERT_TRUE(observer.sink->WaitForFrames(observed + 50));
        EXPECT_EQ(victim.sink->FrameCount(), seenAtDestruction);
        // A use_count of 1 means only the test still holds the sink.
        EXPECT_EQ(victim.sink.use_count(), 1) << "the server let go of its sink";
    }
}

TEST_F(QtBusVirtualCanTest, ReleasingTheLastOwnerInsideACallbackIsSafe)
{
    Endpoint sender = OpenEndpoint();
    Endpoint observer = OpenEndpoint();
    // The server pointer sits in a shared slot, so the lambda's copy of holder and the test see
    // the same pointer, and resetting it inside the callback really drops the last owner.
    auto holder = std::make_shared<std::shared_ptr<QtBusServer>>();
    Endpoint victim = OpenEndpoint();
    *holder = victim.server;
    // From here holder is the server's only owner.
    victim.server.reset();
    std::atomic<int> releases{0};
    victim.sink->SetOnFrame([holder, &releases] {
        if (*holder) {
            holder->reset();  // destroys the server on its own callback thread
            ++releases;
        }
        return false;  // the rest of the batch came from a server that is gone
    });
    Writer writer(sender.server);
    ASSERT_TRUE(victim.sink->WaitForFrames(1));
    const std::size_t observed = observer.sink->FrameCount();
    ASSERT_TRUE(observer.sink->WaitForFrames(observed + 50));
    // Exactly one release and a single frame at the sink: the server died on the first callback
    // and nothing more arrived from it.
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(victim.sink->FrameCount(), 1u);
}

}  // namespace
}  // namespace orvane::test

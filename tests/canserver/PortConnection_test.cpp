/*
 * Tests PortConnection against a scripted FakeServer bound in a ComponentRegistry. It covers
 * connecting to a card, opening the bus with a name and bitrate, and sending base and layer-2
 * frames. It also checks how server callbacks (frames, bus status, errors, link loss) become lines
 * for a RecordingSink, entries in the port's trace and totals in its BusMeter. Connect must
 * succeed before Initialise opens the bus, and sends only go out while the bus is open and not
 * lost. Callbacks are raised on threads of their own, and Close must wait for any callback still
 * running.
 */
#include "canserver/PortConnection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <thread>

#include "canserver/CardTable.h"
#include "support/FakeServer.h"
#include "support/RecordingSink.h"

namespace orvane {
namespace {

using test::FakeServer;
using test::RecordingSink;
using test::RegistryWith;

// Members are destroyed in reverse order, so server and lines are created before port and outlive
// it.
struct Port {
    std::shared_ptr<FakeServer> server = std::make_shared<FakeServer>();
    RecordingSink lines;  // outlives the port
    PortConnection port{RegistryWith(server)};
    Port() { port.SetMessageSink(&lines); }
    // A failed ASSERT inside this helper returns only from the helper. The test is marked failed,
    // but the caller carries on.
    void Open(const char* name = "0", const char* rate = "125000")
    {
        ASSERT_EQ(port.Connect(0), PortConnected);
        ASSERT_EQ(port.Initialise(std::string(name), std::string(rate)), 0);
    }
};

// Only card indices 0 and 1 are known. Card 0's port name is the bare number, card 1's is "can"
// plus the number, and an unknown card gives an empty name or nullopt.
TEST(CardTable, LookupsAndNames)
{
    EXPECT_EQ(CardName(0), "Kvaser+");
    EXPECT_EQ(CardName(1), "NICAN+");
    EXPECT_EQ(CardName(2), std::nullopt);
    EXPECT_EQ(CardName(-1), std::nullopt);
    EXPECT_EQ(CardProgId(0), "KVPortal+");
    EXPECT_EQ(CardProgId(1), "NIPortal+");
    EXPECT_EQ(PortName(0, 3), "3");
    EXPECT_EQ(PortName(1, 3), "can3");
    EXPECT_EQ(PortName(2, 3), "");
    EXPECT_EQ(CardIndexFromName("NICAN+"), 1);
    EXPECT_EQ(CardIndexFromName("kvaser+"), kNoCard) << "exact, case-sensitive";
    EXPECT_EQ(PortStatusMessage(6), "Unable to setup conection for ICanCallBack");
}

TEST(PortConnection, ConnectResults)
{
    {
        Port p;
        // kNoCard is refused with PortNoInterface and leaves no card index. Once connected, any
        // Connect, even kNoCard, gives PortAlreadyOpen, so that check comes before the card check.
        EXPECT_EQ(p.port.Connect(kNoCard), PortNoInterface);
        EXPECT_EQ(p.port.CardIndex(), kNoCard);
        EXPECT_EQ(p.port.Connect(0), PortConnected);
        EXPECT_EQ(p.port.Connect(0), PortAlreadyOpen) << "already connected";
        EXPECT_EQ(p.port.Connect(kNoCard), PortAlreadyOpen);
    }
    {
        Port p;
        ASSERT_EQ(p.port.Connect(0), PortConnected);
        p.port.Close();
        EXPECT_EQ(p.port.Connect(kNoCard), PortNoInterface);
        // A refused kNoCard after Close keeps the index of the card last connected.
        EXPECT_EQ(p.port.CardIndex(), 0) << "a refused card keeps the previous index";
    }
    {
        Port p;
        // The card index is stored even though this card's ProgId has no binding here.
        EXPECT_EQ(p.port.Connect(1), PortProgIdNotFound) << "NIPortal+ is not bound here";
        EXPECT_EQ(p.port.CardIndex(), 1);
        EXPECT_FALSE(p.port.IsConnected());
    }
    {
        auto registry = std::make_shared<ComponentRegistry>();
        // A factory that returns an empty pointer gives PortCreateFailed.
        registry->Bind("KVPortal+", ServerFactory{[] { return std::shared_ptr<ICanServer>(); }, {}});
        PortConnection port(registry);
        EXPECT_EQ(port.Connect(0), PortCreateFailed);
    }
    {
        Port p;
        // A nonzero result from the server's advise makes Connect fail with PortAdviseFailed and
        // leaves the port unconnected.
        p.server->adviseResult = 1;
        EXPECT_EQ(p.port.Connect(0), PortAdviseFailed);
        EXPECT_FALSE(p.port.IsConnected());
    }
    {
        auto registry = std::make_shared<ComponentRegistry>();
        // A registry whose component layer failed refuses before any card is looked up.
        registry->SetLayerFailed(true);
        PortConnection port(registry);
        EXPECT_EQ(port.Connect(0), PortComponentLayerFailed);
    }
}

// A server that cannot run here (its plugin is missing) is never created, and the connection keeps
// the reason for the failure box; the next successful connect forgets it.
TEST(PortConnection, ServerThatCannotRunHereFailsWithItsReason)
{
    auto server = std::make_shared<FakeServer>();
    int creations = 0;
    std::optional<std::string> missing = "The CAN plugin 'xyz' is not installed";
    auto registry = std::make_shared<ComponentRegistry>();
    // The factory's second function reports why the server cannot run. While it returns a text,
    // Connect fails without calling the first function, so creations stays 0.
    registry->Bind("KVPortal+", ServerFactory{[&] {
                                                  ++creations;
                                                  return server;
                                              },
                                              [&] { return missing; }});
    PortConnection port(registry);
    EXPECT_EQ(port.Connect(0), PortCreateFailed);
    EXPECT_EQ(port.ConnectFault(), "The CAN plugin 'xyz' is not installed");
    EXPECT_EQ(creations, 0);
    EXPECT_FALSE(port.IsConnected());

    // Each Connect resets ConnectFault, so a failure of another kind leaves it empty.
    EXPECT_EQ(port.Connect(kNoCard), PortNoInterface);
    EXPECT_EQ(port.ConnectFault(), "") << "a later failure of another kind leaves no stale reason";

    missing.reset();
    EXPECT_EQ(port.Connect(0), PortConnected);
    EXPECT_EQ(port.ConnectFault(), "");
    EXPECT_EQ(creations, 1);
}

TEST(PortConnection, InitialiseStatesAndNotices)
{
    Port p;
    // Initialise returns 1 when not connected, or when no name and rate have ever been given.
    // Nullopt arguments reuse the values stored by the last call.
    EXPECT_EQ(p.port.Initialise(std::string("0"), std::string("125000")), 1) << "not connected";
    ASSERT_EQ(p.port.Connect(0), PortConnected);
    EXPECT_EQ(p.port.Initialise(std::nullopt, std::nullopt), 1) << "nothing known yet";
    // A refused Initialise never asks the server to open.
    EXPECT_TRUE(p.server->opens.empty());

    EXPECT_EQ(p.port.Initialise(std::string("0"), std::string("125000")), 0);
    EXPECT_TRUE(p.port.IsPortOpen());
    EXPECT_EQ(p.port.InterfaceName(), "KVPortal+:0");
    EXPECT_EQ(p.lines.Lines(), (std::vector<std::string>{
                                   "Initializing CAN-interface KVPortal+:0 - bitrate = 125000 Bit/s",
                                   "CAN-interface KVPortal+:0 - bitrate = 125000 Bit/s initialised",
                               }));
    EXPECT_EQ(p.port.Initialise(std::nullopt, std::nullopt), 0) << "re-opens with the stored values";
    // The fake server records each open as name@rate; the second entry comes from the reopen with
    // stored values.
    EXPECT_EQ(p.server->opens, (std::vector<std::string>{"KVPortal+:0@125000", "KVPortal+:0@125000"}));

    p.lines.Clear();
    p.server->openResult = 0x42;
    // The new rate is given but the open fails. The server's nonzero result is returned as is, and
    // an error line follows.
    EXPECT_EQ(p.port.Initialise(std::nullopt, std::string("250000")), 0x42);
    EXPECT_EQ(p.lines.Lines().back(), "*ERROR*: Cannot open the bus KVPortal+:0 (details)");

    // The interface keeps a rate of its own: the notice says so instead of claiming the requested one.
    p.lines.Clear();
    p.server->openResult = 0;
    // The server opens the bus but keeps its own rate. Initialise still returns 0, and
    // BitRateApplied reports false.
    p.server->bitRateRefusal = "no privilege";
    EXPECT_EQ(p.port.Initialise(std::nullopt, std::string("500000")), 0);
    EXPECT_FALSE(p.port.BitRateApplied());
    EXPECT_EQ(p.lines.Lines().back(),
              "CAN-interface KVPortal+:0 initialised at its own bitrate; 500000 Bit/s could not be set (no "
              "privilege)");

    p.port.Close();
    EXPECT_FALSE(p.port.IsPortOpen());
    EXPECT_FALSE(p.port.IsConnected());
    EXPECT_EQ(p.port.Initialise(std::nullopt, std::nullopt), 1) << "closed";
    // Close drops the connection and the open bus but keeps the card index, so reconnecting to it
    // works.
    EXPECT_EQ(p.port.Connect(p.port.CardIndex()), PortConnected) << "the card index survives Close";
}

// A port name from outside reaches the message list with its control characters as escapes, so
// that a list written to a terminal or a log file cannot be steered by it.
TEST(PortConnection, PortNamesInNoticesShowControlsAsEscapes)
{
    Port p;
    ASSERT_EQ(p.port.Connect(0), PortConnected);
    EXPECT_EQ(p.port.Initialise(std::string("0\x1b]0;x\x07\x9b"), std::string("125000")), 0);
    EXPECT_EQ(p.lines.Lines().front(),
              "Initializing CAN-interface KVPortal+:0\\x1B]0;x\\x07\\x9B - bitrate = 125000 Bit/s");
    p.lines.Clear();
    p.server->openResult = 0x42;
    EXPECT_EQ(p.port.Initialise(std::string("\xc2\x9b"
                                            "2J"),
                                std::nullopt),
              0x42);
    EXPECT_EQ(p.lines.Lines().back(), "*ERROR*: Cannot open the bus KVPortal+:\\u009B2J (details)");
}

// A failed open names the bus and carries the server's reason, or its number when it has none.
TEST(PortConnection, FailedOpenSaysWhyAsAnError)
{
    // The line shows the server's text when it is given and not empty. Otherwise it shows "error"
    // and the result in hex, so 0x42 gives "error 42".
    struct Row {
        int result;
        std::optional<std::wstring> serverText;
        const char* line;
    };
    const Row rows[] = {
        {0x1005, L"The CAN device can0 could not connect: refused",
         "*ERROR*: Cannot open the bus KVPortal+:0 (The CAN device can0 could not connect: refused)"},
        {0x42, std::nullopt, "*ERROR*: Cannot open the bus KVPortal+:0 (error 42)"},
        {0x42, L"", "*ERROR*: Cannot open the bus KVPortal+:0 (error 42)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        Port p;
        p.server->openResult = row.result;
        p.server->errorText = row.serverText;
        ASSERT_EQ(p.port.Connect(0), PortConnected);
        EXPECT_EQ(p.port.Initialise(std::string("0"), std::string("125000")), row.result);
        EXPECT_FALSE(p.port.IsPortOpen());
        const auto entries = p.lines.Entries();
        // The entries are the "Initializing" notice and the error. Error lines have
        // MessageKind::Notice too and are marked only by their text.
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1], std::make_pair(std::string(row.line), MessageKind::Notice));
    }
}

TEST(PortConnection, NoticesAreDroppedWithoutSink)
{
    auto server = std::make_shared<FakeServer>();
    // No sink is set, so notices go nowhere, yet Initialise still opens the bus.
    PortConnection port(RegistryWith(server));
    ASSERT_EQ(port.Connect(0), PortConnected);
    EXPECT_EQ(port.Initialise(std::string("0"), std::string("125000")), 0);
    EXPECT_TRUE(port.IsPortOpen()) << "opened even though nobody saw the notices";
}

TEST(TransmitPath, SendsShowsAndReports)
{
    Port p;
    // Refused before open: one notice line is written, and no frame line or server write.
    EXPECT_FALSE(p.port.Send(0x080, 0, 0, nullptr)) << "port not open";
    EXPECT_EQ(p.lines.Lines().size(), 1u) << "said once, not listed as a frame";
    EXPECT_TRUE(p.server->Writes().empty());
    p.Open();
    p.lines.Clear();

    EXPECT_TRUE(p.port.Send(0x080, 0, 0, nullptr));
    EXPECT_TRUE(p.port.Send(0x285, 1, 0, nullptr));
    // A DLC of 12 with twelve bytes: the server gets DLC 12 as passed, but the base frame takes
    // only the first 8 data bytes.
    const std::uint8_t many[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_TRUE(p.port.Send(0x123, 0, 12, many));
    const auto writes = p.server->Writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].interfaceName, "KVPortal+:0");
    EXPECT_FALSE(writes[0].remote);
    EXPECT_EQ(writes[0].dlc, 0);
    EXPECT_TRUE(writes[1].remote);
    EXPECT_EQ(writes[1].cobId, 0x285);
    EXPECT_EQ(writes[2].dlc, 12) << "the server receives the DLC as passed";
    EXPECT_EQ(writes[2].data, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));

    const auto entries = p.lines.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].second, MessageKind::Outgoing);
    // A sent frame's line ends with the three-digit hex identifier, the remote flag, the DLC in
    // hex ("c" for 12) and up to 8 data bytes.
    EXPECT_TRUE(entries[0].first.ends_with(" 080 0 0 ")) << entries[0].first;
    EXPECT_TRUE(entries[1].first.ends_with(" 285 1 0 ")) << entries[1].first;
    EXPECT_TRUE(entries[2].first.ends_with(" 123 0 c 01 02 03 04 05 06 07 08")) << entries[2].first;

    p.lines.Clear();
    // A nonzero write result makes Send return false. The frame line is still shown, followed by
    // an error line carrying the result in hex.
    p.server->writeResult = 0x1F;
    EXPECT_FALSE(p.port.Send(0x080, 0, 0, nullptr));
    const auto refused = p.lines.Entries();
    ASSERT_EQ(refused.size(), 2u) << "the frame is shown whatever the server answered";
    EXPECT_EQ(refused[0].second, MessageKind::Outgoing);
    EXPECT_EQ(refused[1],
              std::make_pair(std::string("*ERROR*: ###ncWrite: 1f (details)"), MessageKind::Notice));
}

// A send on a port that is not open puts nothing on the bus and no frame in the list; the first one
// says why, as an error line, and the next ones stay quiet until the port is open again.
TEST(TransmitPath, NotOpenIsSaidOnceWithItsReason)
{
    struct Row {
        const char* name;
        std::function<void(Port&)> arrange;
        const char* line;
    };
    // Opens the port, then reports the link down through the server's sink, as a vanished
    // interface would.
    const auto lose = [](Port& p) {
        p.Open();
        p.server->Sink()->OnBusLink("KVPortal+:0", false, "gone", nullptr);
    };
    const Row rows[] = {
        {"never connected", [](Port&) {},
         "*ERROR*: Nothing was sent: the port is not open (not connected); choose Interface > Initialise"},
        {"connected, never initialised", [](Port& p) { ASSERT_EQ(p.port.Connect(0), PortConnected); },
         "*ERROR*: Nothing was sent: the port is not open (not initialised); choose Interface > Initialise"},
        {"open failed",
         [](Port& p) {
             p.server->openResult = 0x42;
             ASSERT_EQ(p.port.Connect(0), PortConnected);
             p.port.Initialise(std::string("0"), std::string("125000"));
         },
         "*ERROR*: Nothing was sent: the bus KVPortal+:0 is not open (it could not be opened); choose "
         "Interface > Initialise"},
        {"closed",
         [](Port& p) {
             p.Open();
             p.port.Close();
         },
         "*ERROR*: Nothing was sent: the bus KVPortal+:0 is not open (not connected); choose Interface > "
         "Initialise"},
        {"bus lost", lose,
         "*ERROR*: Nothing was sent: the bus KVPortal+:0 is not open (lost); choose Interface > Initialise"},
    };
    // Each row sends three times through both Send and SendFrame, yet only one line appears. The
    // quiet state is therefore shared by both send paths.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Port p;
        row.arrange(p);
        p.lines.Clear();
        CanFrame frame;
        frame.cobId = 0x080;
        EXPECT_FALSE(p.port.Send(0x080, 0, 0, nullptr));
        EXPECT_FALSE(p.port.SendFrame(&frame));
        EXPECT_FALSE(p.port.Send(0x080, 0, 0, nullptr));
        EXPECT_TRUE(p.server->Writes().empty());
        const auto entries = p.lines.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0], std::make_pair(std::string(row.line), MessageKind::Notice));
    }
}

// After the port opens again, a send goes out; a later loss is worth one line again.
TEST(TransmitPath, NotOpenIsSaidAgainAfterTheNextOpen)
{
    Port p;
    p.Open();
    const auto loseAndSend = [&p] {
        // Each loss arms the notice again: the next refused send gives exactly one line.
        p.server->Sink()->OnBusLink("KVPortal+:0", false, "gone", nullptr);
        p.lines.Clear();
        EXPECT_FALSE(p.port.Send(0x080, 0, 0, nullptr));
        EXPECT_FALSE(p.port.Send(0x080, 0, 0, nullptr));
        EXPECT_EQ(p.lines.Count("Nothing was sent"), 1);
    };
    loseAndSend();
    // Reopening with the stored values clears the lost state, so sends go out again.
    ASSERT_EQ(p.port.Initialise(std::nullopt, std::nullopt), 0);
    EXPECT_TRUE(p.port.IsPortOpen());
    EXPECT_TRUE(p.port.Send(0x080, 0, 0, nullptr));
    EXPECT_EQ(p.server->Writes().size(), 1u);
    loseAndSend();
    // A link-up callback alone makes the port open again, without any Initialise.
    p.server->Sink()->OnBusLink("KVPortal+:0", true, "up again", nullptr);
    EXPECT_TRUE(p.port.Send(0x080, 0, 0, nullptr)) << "the returned bus carries frames without Initialise";
    loseAndSend();
}

TEST(TransmitPath, SendFrameSetsOnlyStampAndPortName)
{
    Port p;
    CanFrame frame;
    frame.cobId = 0x605;
    frame.dlc = 8;
    frame.data = {0x23, 0x00, 0x21, 0x01, 1, 2, 3, 4};
    EXPECT_FALSE(p.port.SendFrame(&frame)) << "not open";
    // A refused SendFrame leaves the frame's stamp untouched at 0.
    EXPECT_EQ(frame.timeStamp, 0u);
    p.Open();
    EXPECT_FALSE(p.port.SendFrame(nullptr));
    const CanFrame before = frame;
    // Taken before the send, so a stamp at or after it shows the frame was stamped when sent.
    const std::uint64_t t0 = CurrentTimeStamp();
    EXPECT_TRUE(p.port.SendFrame(&frame));
    EXPECT_EQ(frame.cobId, before.cobId);
    EXPECT_EQ(frame.dlc, before.dlc);
    EXPECT_EQ(frame.data, before.data);
    EXPECT_EQ(frame.portName, "KVPortal+:0");
    EXPECT_GE(frame.timeStamp, t0);
}

// What the trace holds of one entry, for comparing a whole trace at once.
std::string TraceLine(const FrameStoreView& view, std::uint64_t n)
{
    // Renders notices and errors by their text, and frames by direction, hex identifier, format
    // bits as a number and byte length. In the expected trace, an extended frame shows f1 and an
    // FD frame with bit-rate switch shows f6.
    const TraceRecord& record = view.Record(n);
    switch (record.kind) {
        case TraceKind::Notice:
            return "notice " + std::string(view.NoticeText(n));
        case TraceKind::Error:
            return "error " + std::string(view.NoticeText(n));
        default: {
            const CanFrame frame = view.Frame(n);
            char text[64];
            std::snprintf(text, sizeof text, "%s %x f%d n%d",
                          record.kind == TraceKind::Sent ? "sent" : "received", record.id, record.format,
                          FrameLength(frame));
            return text;
        }
    }
}

std::vector<std::string> TraceLines(const PortConnection& port)
{
    // Reads every numbered entry of one snapshot, from First up to End.
    const FrameStoreView view = port.Trace().Snapshot();
    std::vector<std::string> lines;
    for (std::uint64_t n = view.First(); n < view.End(); ++n) lines.push_back(TraceLine(view, n));
    return lines;
}

// The port's trace: every frame received (extended and FD too) and sent, and every notice and error
// in its place, whether or not lines are shown; a refused frame is not in it, its error is; opening
// the port starts it anew.
TEST(PortTrace, HoldsEverythingSinceThePortOpened)
{
    Port p;
    EXPECT_FALSE(p.port.Send(0x080, 0, 0, nullptr));
    // The not-open error reaches the trace even though no bus is open.
    EXPECT_EQ(TraceLines(p.port).size(), 1u) << "the not-open error";
    p.Open();
    auto sink = p.server->Sink();
    ASSERT_NE(sink, nullptr);

    const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(p.port.Send(0x605, 0, 8, data));
    // Delivers a base frame, then an extended and an FD frame as one batch, and a status, on a
    // thread other than the test's, as a server would.
    std::thread([&] {
        test::Receive(*sink, "KVPortal+:0", 0x585, false, 8, data);
        CanFrame extended;
        extended.format = kFrameExtended;
        extended.extendedId = 0x18feef00;
        extended.dlc = 2;
        CanFrame fd;
        fd.format = kFrameFd | kFrameBitRateSwitch;
        fd.cobId = 0x123;
        const std::uint8_t bytes[20] = {9};
        // Twenty bytes set the FD frame's length, which the trace shows as n20.
        SetFrameBytes(fd, bytes, 20);
        const CanFrame both[2] = {extended, fd};
        sink->OnFrames("KVPortal+:0", std::span<const CanFrame>(both, 2));
        sink->OnBusStatus("KVPortal+:0", 0, nullptr);
    }).join();
    p.server->writeResult = 0x1F;
    // The refused send leaves only its error in the trace, with no sent entry.
    EXPECT_FALSE(p.port.Send(0x080, 0, 0, nullptr));
    // With the sink removed, the passive-bus error still reaches the trace.
    p.port.SetMessageSink(nullptr);
    sink->OnBusStatus("KVPortal+:0", 1, nullptr);

    const std::vector<std::string> expected = {
        "notice Initializing CAN-interface KVPortal+:0 - bitrate = 125000 Bit/s",
        "notice CAN-interface KVPortal+:0 - bitrate = 125000 Bit/s initialised",
        "sent 605 f0 n8",
        "received 585 f0 n8",
        "received 18feef00 f1 n2",
        "received 123 f6 n20",
        "notice Bus KVPortal+:0 is functioning correctly",
        "error ###ncWrite: 1f (details)",
        "error Passive error on bus KVPortal+:0. This is usually seen when no nodes are connected",
    };
    EXPECT_EQ(TraceLines(p.port), expected);

    p.server->writeResult = 0;
    ASSERT_EQ(p.port.Initialise(std::nullopt, std::nullopt), 0);
    const FrameStoreView reopened = p.port.Trace().Snapshot();
    // Ten numbers were used before this reopen: the not-open error before the first open, and the
    // nine entries after it. The reopened trace holds only the new Initialise notices and starts
    // at 10.
    EXPECT_EQ(reopened.First(), expected.size() + 1) << "numbering goes on";
    EXPECT_EQ(TraceLines(p.port), (std::vector<std::string>{expected[0], expected[1]}));
}

CanFrame ExtendedFrame(std::uint32_t id, std::initializer_list<std::uint8_t> bytes)
{
    CanFrame frame;
    frame.format = kFrameExtended;
    frame.extendedId = id;
    frame.dlc = static_cast<std::uint8_t>(bytes.size());
    // The DLC is set to the byte count; the callers here pass at most 8 bytes.
    SetFrameBytes(frame, std::data(bytes), static_cast<int>(bytes.size()));
    return frame;
}

CanFrame FdFrame(std::uint16_t cobId, std::uint8_t flags, int length)
{
    CanFrame frame;
    frame.format = static_cast<std::uint8_t>(kFrameFd | flags);
    frame.cobId = cobId;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
    for (int i = 0; i < length; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // The bytes count up from 0, and SetFrameBytes sets the FD length; 12 bytes give DLC code 9
    // below.
    SetFrameBytes(frame, bytes.data(), length);
    return frame;
}

// Extended and FD frames go to the server whole, through its layer-2 write: never as the base
// frame their cobId field would make. Shown, counted and handed on only once the server took them.
TEST(TransmitPath, Layer2FramesGoOutWholeThroughTheServersLayer2Write)
{
    Port p;
    p.Open();
    CanFrame extended = ExtendedFrame(0x18ff0005, {0x11, 0x22, 0x33});
    CanFrame fd = FdFrame(0x705, kFrameBitRateSwitch, 12);
    EXPECT_TRUE(p.port.SendFrame(&extended));
    EXPECT_TRUE(p.port.SendFrame(&fd));
    EXPECT_TRUE(p.server->Writes().empty()) << "no base frame went out";
    ASSERT_EQ(p.server->layer2Writes.size(), 2u);
    EXPECT_EQ(p.server->layer2Writes[0].format, kFrameExtended);
    EXPECT_EQ(p.server->layer2Writes[0].extendedId, 0x18ff0005u);
    EXPECT_EQ(p.server->layer2Writes[0].dlc, 3);
    EXPECT_EQ(p.server->layer2Writes[0].data[2], 0x33);
    EXPECT_EQ(p.server->layer2Writes[1].format, kFrameFd | kFrameBitRateSwitch);
    EXPECT_EQ(p.server->layer2Writes[1].dlc, 9) << "the FD DLC code of 12 bytes";
    EXPECT_EQ(FrameByte(p.server->layer2Writes[1], 11), 11);
    const std::vector<std::string> lines = p.lines.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], FormatRawLine(extended, false));
    EXPECT_NE(lines[lines.size() - 2].find(" 18ff0005 0 3 11 22 33"), std::string::npos);
    EXPECT_NE(lines.back().find(" 705 FD BRS 0 12 00 01 02"), std::string::npos);
    const BusTotals totals = p.port.Meter().Totals();
    EXPECT_EQ(totals.framesSent, 2u);
    // Nominal bits are 67 plus 8 per byte for an extended frame (67 + 24) and 56 plus 8 per byte
    // for this FD frame (56 + 96).
    EXPECT_EQ(totals.bitsSent, (67u + 24u) + (56u + 96u));
}

// Sent extended and FD frames are not handed on as sent CANopen frames (an extended frame's cobId
// field is 0: an NMT command to a node monitor); base frames are.
TEST(TransmitPath, SentLayer2FramesAreNotHandedOn)
{
    struct Capture : PortConnection {
        using PortConnection::PortConnection;
        void HandleSent(const CanFrame& f) override { sent.push_back(f); }
        std::vector<CanFrame> sent;
    };
    auto server = std::make_shared<FakeServer>();
    Capture port(RegistryWith(server));
    ASSERT_EQ(port.Connect(0), PortConnected);
    ASSERT_EQ(port.Initialise(std::string("0"), std::string("125000")), 0);
    // This extended frame has identifier 0 and bytes 02 05, which look like the base NMT frame
    // sent after it. Only the base one reaches HandleSent.
    CanFrame extended = ExtendedFrame(0x00000000, {0x02, 0x05});
    CanFrame fd = FdFrame(0x000, 0, 2);
    EXPECT_TRUE(port.SendFrame(&extended));
    EXPECT_TRUE(port.SendFrame(&fd));
    const std::uint8_t stop[2] = {0x02, 0x05};
    EXPECT_TRUE(port.Send(0x000, 0, 2, stop));
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_FALSE(IsLayer2Only(port.sent[0]));
    // All three frames, the layer-2 ones included, are counted as sent.
    EXPECT_EQ(port.Meter().Totals().framesSent, 3u) << "all counted";
}

// A refusal (the server sends base frames only, or the interface cannot send FD) is the usual write
// error line with the server's reason; SendFrame says false and nothing is counted.
TEST(TransmitPath, RefusedLayer2FramesSayWhyAndAreNotCounted)
{
    struct Row {
        const char* what;
        bool layer2;
        int result;
        std::optional<std::wstring> text;
        const char* line;
    };
    const Row rows[] = {
        {"a server of base frames only", false, 0, std::nullopt,
         "*ERROR*: ###ncWrite: 7f01 (this CAN server sends no extended (29-bit) or CAN FD frames)"},
        {"an interface without FD", true, 0x1009, L"can0 sends no CAN FD frames",
         "*ERROR*: ###ncWrite: 1009 (can0 sends no CAN FD frames)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Port p;
        p.Open();
        p.server->layer2 = row.layer2;
        p.server->writeResult = row.result;
        p.server->errorText = row.text;
        CanFrame frame = FdFrame(0x123, 0, 8);
        std::string refusal;
        EXPECT_FALSE(p.port.SendFrame(&frame, &refusal));
        EXPECT_EQ(p.lines.Lines().back(), row.line);
        // The refusal text handed to the caller is the line without its error mark.
        EXPECT_EQ("*ERROR*: " + refusal, row.line) << "the caller gets the reason the line shows";
        EXPECT_TRUE(p.server->Writes().empty());
        EXPECT_EQ(p.port.Meter().Totals().framesSent, 0u);
    }
}

// The one gate before CANopen: extended and FD frames are counted and shown, but never reach
// HandleReceived, whatever their identifier would mean as 11 bits (NMT 0, a boot-up 0x705).
TEST(CallbackSink, Layer2FramesAreCountedAndShownButNeverHandled)
{
    struct Capture : PortConnection {
        using PortConnection::PortConnection;
        void HandleReceived(const CanFrame& f) override { handled.push_back(f); }
        void ShowFrame(const CanFrame& f, MessageKind kind) override
        {
            shown.push_back(f);
            kinds.push_back(kind);
            PortConnection::ShowFrame(f, kind);
        }
        std::vector<CanFrame> handled;
        std::vector<CanFrame> shown;
        std::vector<MessageKind> kinds;
    };
    auto server = std::make_shared<FakeServer>();
    Capture port(RegistryWith(server));
    RecordingSink lines;
    port.SetMessageSink(&lines);
    ASSERT_EQ(port.Connect(0), PortConnected);
    // Four layer-2 frames whose identifiers would read as NMT (0) or a boot-up (0x705), then one
    // base 0x705 frame.
    std::vector<CanFrame> frames = {ExtendedFrame(0x00000000, {0x01, 0x05}), ExtendedFrame(0x705, {0x00}),
                                    FdFrame(0x705, 0, 1), FdFrame(0x000, kFrameErrorState, 2)};
    CanFrame base;
    base.cobId = 0x705;
    base.dlc = 1;
    frames.push_back(base);
    // Delivered on a thread of its own, as a server would.
    std::thread([&] { server->Sink()->OnFrames("KVPortal+:0", frames); }).join();
    ASSERT_EQ(port.handled.size(), 1u);
    EXPECT_EQ(port.handled[0].cobId, 0x705) << "the base frame only";
    EXPECT_FALSE(IsLayer2Only(port.handled[0]));
    ASSERT_EQ(port.shown.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(port.shown[i].format, frames[i].format);
        EXPECT_EQ(port.shown[i].portName, "KVPortal+:0");
        EXPECT_EQ(port.kinds[i], MessageKind::Incoming);
    }
    // The base frame gives neither a ShowFrame call nor a line here, because its handling is
    // Capture's HandleReceived.
    EXPECT_EQ(lines.Lines().size(), 4u);
    EXPECT_NE(lines.Lines()[0].find(" 00000000 0 2 01 05"), std::string::npos);
    const BusTotals totals = port.Meter().Totals();
    EXPECT_EQ(totals.framesReceived, 5u);
    // Bits are 67 + 8n for extended frames, 56 + 8n for these FD frames and 47 + 8n for the base
    // frame, so the one-byte base 0x705 frame counts 47 + 8.
    EXPECT_EQ(totals.bitsReceived, (67u + 16u) + (67u + 8u) + (56u + 8u) + (56u + 16u) + (47u + 8u));
}

TEST(CallbackSink, FramesStatusAndErrorsBecomeLines)
{
    struct Capture : PortConnection {
        using PortConnection::PortConnection;
        void HandleReceived(const CanFrame& f) override
        {
            frames.push_back(f);
            threads.push_back(std::this_thread::get_id());
        }
        std::vector<CanFrame> frames;
        std::vector<std::thread::id> threads;
    };
    auto server = std::make_shared<FakeServer>();
    Capture port(RegistryWith(server));
    RecordingSink lines;
    port.SetMessageSink(&lines);
    ASSERT_EQ(port.Connect(0), PortConnected);
    auto sink = server->Sink();
    ASSERT_NE(sink, nullptr);

    const std::uint8_t data[8] = {9, 8, 7, 6, 5, 4, 3, 2};
    // A nonzero stamp is handed with the first frame only; the second frame, given none, must keep
    // 0.
    const std::uint64_t stamp = 116444736000000000ULL;
    std::thread([&] {
        // 0x1705 is wider than 11 bits, yet cobId keeps the low 16 bits as delivered.
        test::Receive(*sink, "KVPortal+:0", 0x1705, true, 2, data, &stamp);
        test::Receive(*sink, "KVPortal+:0", 0x181, false, 1, data);
    }).join();
    ASSERT_EQ(port.frames.size(), 2u);
    EXPECT_EQ(port.frames[0].cobId, 0x1705) << "the low 16 bits of the identifier";
    EXPECT_EQ(port.frames[0].rtr, 1);
    EXPECT_EQ(port.frames[0].dlc, 2);
    EXPECT_EQ(port.frames[0].data[7], 2) << "all 8 bytes are copied";
    EXPECT_EQ(port.frames[0].timeStamp, stamp);
    EXPECT_EQ(port.frames[0].portName, "KVPortal+:0");
    EXPECT_EQ(port.frames[1].rtr, 0);
    EXPECT_EQ(port.frames[1].timeStamp, 0u);
    // HandleReceived runs on the delivering thread, not the test's.
    EXPECT_NE(port.threads[0], std::this_thread::get_id());

    sink->OnBusStatus("KVPortal+:0", 0, nullptr);
    sink->OnBusStatus("KVPortal+:0", 1, nullptr);
    // An empty detail text gives the "No details are available" line.
    sink->OnBusError("KVPortal+:0", -7, "", nullptr);
    // Status 0 gives a plain line, which starts with a space where errors have their mark; status
    // 1 gives an error line.
    EXPECT_EQ(lines.Lines(),
              (std::vector<std::string>{
                  " Bus KVPortal+:0 is functioning correctly",
                  "*ERROR*: Passive error on bus KVPortal+:0. This is usually seen when no nodes "
                  "are connected",
                  "*ERROR*: Error on bus KVPortal+:0, errnum = -7. Details follow...",
                  "*ERROR*: No details are available for this error",
              }));
}

// Two errors of one number, each raised on a thread of its own: each line shows the text that came
// with its own event, and none asks the server for it afterwards.
TEST(CallbackSink, EachBusErrorShowsTheTextItCameWith)
{
    Port p;
    p.Open();
    // Changing the server's text after the fact shows that each line uses the text passed with its
    // own event.
    p.server->errorText = L"a text the server has for the number now";
    auto sink = p.server->Sink();
    std::thread([&] { sink->OnBusError("KVPortal+:0", 0x1101, "first read error", nullptr); }).join();
    std::thread([&] { sink->OnBusError("KVPortal+:0", 0x1101, "second read error", nullptr); }).join();
    const std::vector<std::string> lines = p.lines.Lines();
    ASSERT_GE(lines.size(), 4u);
    // The error number is shown in decimal: 0x1101 is 4353.
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{
                  "*ERROR*: Error on bus KVPortal+:0, errnum = 4353. Details follow...",
                  "*ERROR*: first read error",
                  "*ERROR*: Error on bus KVPortal+:0, errnum = 4353. Details follow...",
                  "*ERROR*: second read error",
              }));
}

// The status line's totals: frames the server delivered and frames it took for sending, with
// their nominal bits; error reports; the last status, lost and back included.
TEST(BusMeter, CountsWhatTheServerDeliversAndTakes)
{
    Port p;
    p.Open();
    auto sink = p.server->Sink();
    const std::uint8_t data[8] = {};
    std::thread([&] {
        test::Receive(*sink, "KVPortal+:0", 0x185, false, 8, data);
        // A remote frame with DLC 0 counts 47 bits. The 8-byte data frame counts 47 + 64 = 111.
        test::Receive(*sink, "KVPortal+:0", 0x705, true, 0, data);
        sink->OnBusError("KVPortal+:0", 3, "details", nullptr);
        sink->OnBusStatus("KVPortal+:0", 1, nullptr);
    }).join();
    EXPECT_TRUE(p.port.Send(0x605, 0, 8, data));
    // The second send is refused, so only the first one adds to framesSent and bitsSent.
    p.server->writeResult = 5;
    EXPECT_FALSE(p.port.Send(0x605, 0, 8, data)) << "refused: not on the bus, not counted";
    const BusTotals totals = p.port.Meter().Totals();
    EXPECT_EQ(totals.framesReceived, 2u);
    EXPECT_EQ(totals.bitsReceived, 111u + 47u);
    EXPECT_EQ(totals.framesSent, 1u);
    EXPECT_EQ(totals.bitsSent, 111u);
    // The bus error report is counted as one error frame.
    EXPECT_EQ(totals.errorFrames, 1u);
    EXPECT_EQ(p.port.Meter().Status(), BusStatus::Passive);
    sink->OnBusLink("KVPortal+:0", false, "gone", nullptr);
    EXPECT_EQ(p.port.Meter().Status(), BusStatus::Lost);
    sink->OnBusLink("KVPortal+:0", true, "back", nullptr);
    EXPECT_EQ(p.port.Meter().Status(), BusStatus::Ok);
    EXPECT_EQ(p.port.BitRateValue(), 125000);
    // The server now keeps its own rate, so after reopening at 250000 BitRateValue is 0 and the
    // status starts over as Unknown.
    p.server->bitRateRefusal = "no rights";
    p.port.Close();
    ASSERT_EQ(p.port.Connect(0), PortConnected);
    ASSERT_EQ(p.port.Initialise(std::string("0"), std::string("250000")), 0);
    EXPECT_EQ(p.port.BitRateValue(), 0) << "the interface runs at a rate of its own";
    EXPECT_EQ(p.port.Meter().Status(), BusStatus::Unknown) << "a bus opened anew said nothing yet";
}

// A loss is an error line naming the bus and the reason, the return a plain one; repeats of either
// say nothing, and the port does not look open while its bus is lost.
TEST(CallbackSink, BusLossAndReturnAreSaidOncePerChange)
{
    Port p;
    p.Open();
    p.lines.Clear();
    auto sink = p.server->Sink();
    const std::uint64_t stamp = 116444736000000000ULL;
    std::thread([&] {
        // Two losses in a row give one line, and the two returns below give one more.
        sink->OnBusLink("KVPortal+:can0", false, "the interface went down", nullptr);
        sink->OnBusLink("KVPortal+:can0", false, "the interface was deleted", nullptr);
    }).join();
    EXPECT_TRUE(p.port.IsBusLost());
    EXPECT_FALSE(p.port.IsPortOpen());
    sink->OnBusLink("KVPortal+:can0", true, "the interface is up again", nullptr);
    sink->OnBusLink("KVPortal+:can0", true, "the interface is up again", nullptr);
    EXPECT_FALSE(p.port.IsBusLost());
    EXPECT_TRUE(p.port.IsPortOpen());
    // A loss with a stamp but no reason: the line says "no reason given", and the stamp comes
    // before the error mark.
    sink->OnBusLink("KVPortal+:can0", false, nullptr, &stamp);
    const auto entries = p.lines.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(
        entries[0].first,
        "*ERROR*: Lost the bus KVPortal+:can0: the interface went down; choose Interface > Initialise once "
        "it is back");
    EXPECT_EQ(entries[1].first, " The bus KVPortal+:can0 is back (the interface is up again)");
    EXPECT_TRUE(
        entries[2].first.ends_with("*ERROR*: Lost the bus KVPortal+:can0: no reason given; choose Interface "
                                   "> Initialise once it is back"))
        << entries[2].first;
    EXPECT_FALSE(entries[2].first.starts_with("*")) << "the stamp leads the line";

    // Close forgets the lost bus, and callbacks arriving after it add nothing.
    p.port.Close();
    EXPECT_FALSE(p.port.IsBusLost()) << "a closed port forgets its lost bus";
    sink->OnBusLink("KVPortal+:can0", true, "late", nullptr);
    EXPECT_EQ(p.lines.Entries().size(), 3u) << "nothing after Close";
}

TEST(CallbackSink, CloseWaitsForCallbacksAndNoneArriveAfter)
{
    struct Slow : PortConnection {
        using PortConnection::PortConnection;
        void HandleReceived(const CanFrame&) override
        {
            inside.store(true);
            // Work that takes a while; Close must wait for it.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ++handled;
            inside.store(false);
        }
        std::atomic<bool> inside{false};
        std::atomic<int> handled{0};
    };
    // Twenty rounds raise the chance that Close meets a callback in the middle of HandleReceived.
    for (int round = 0; round < 20; ++round) {
        auto server = std::make_shared<FakeServer>();
        auto port = std::make_unique<Slow>(RegistryWith(server));
        ASSERT_EQ(port->Connect(0), PortConnected);
        auto sink = server->Sink();
        std::atomic<bool> stop{false};
        std::atomic<int> started{0};
        std::vector<std::thread> senders;
        for (int t = 0; t < 3; ++t) {
            // Three threads keep delivering frames until told to stop, so callbacks are in flight
            // when Close runs.
            senders.emplace_back([&] {
                const std::uint8_t data[8] = {};
                while (!stop.load()) {
                    test::Receive(*sink, "x", 1, false, 0, data);
                    ++started;
                }
            });
        }
        while (started.load() < 10) std::this_thread::yield();
        port->Close();
        EXPECT_FALSE(port->inside.load()) << "no callback runs once Close returned";
        const int after = port->handled.load();
        // The senders keep calling the sink after the port is destroyed. Waiting for 50 more
        // deliveries exercises those late calls.
        port.reset();  // destroyed while callbacks keep coming
        while (started.load() < after + 50) std::this_thread::yield();
        stop.store(true);
        for (auto& t : senders) t.join();
    }
}

}  // namespace
}  // namespace orvane

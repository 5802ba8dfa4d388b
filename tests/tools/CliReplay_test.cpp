// orvane-cli replay on a simulated bus: a second port on the same bus sees the recording's frames
// in order; refusals, file faults and Ctrl+C make the exit code 1 and say why.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "canserver/ComponentRegistry.h"
#include "canserver/PortConnection.h"
#include "sim/SimServer.h"
#include "support/WaitUntil.h"
#include "tools/CliTestBus.h"
#include "trace/TraceFile.h"

namespace orvane {
namespace {

using Outcome = test::CliOutcome;

// A port with a simulated server of its own on the test's bus, recording what it receives.
class Listener : public PortConnection {
public:
    explicit Listener(std::shared_ptr<const ComponentRegistry> registry) : PortConnection(std::move(registry))
    {
    }
    // Closes the port in the derived destructor, while mutex_ and frames_ still exist.
    ~Listener() override { Close(); }
    // Heard polls Frames from the test thread while frames arrive here, so both sides take mutex_.
    void HandleReceived(const CanFrame& frame) override
    {
        // Node 5 on the bus says what it says (its boot-up); the recording's frames are told by
        // their identifiers.
        if (frame.cobId < 0x300 || frame.cobId > 0x3ff) return;
        std::lock_guard lock(mutex_);
        frames_.push_back(Describe(frame));
    }
    std::vector<std::string> Frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    // Identifiers and bytes are shown in decimal. The recording's 0x301 with bytes 0x11 0x22 reads
    // "769: 17 34", and its remote 0x3A0 with no data reads "928R:".
    static std::string Describe(const CanFrame& frame)
    {
        std::string text = std::to_string(frame.cobId) + (frame.rtr ? "R" : "") + ":";
        for (int i = 0; i < FrameLength(frame); ++i) text += " " + std::to_string(frame.data[i]);
        return text;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> frames_;
};

// The simulated server that refuses frames to one identifier as a full queue.
class RefusingServer : public sim::SimServer {
public:
    RefusingServer() : SimServer({}, false) {}
    int WriteFrame(const char* name, std::uint16_t cobId, std::uint8_t dlc, const std::uint8_t* data) override
    {
        // Only identifier 0x3FF is refused. Every other frame goes through to the ordinary
        // simulated server.
        if (cobId == 0x3ff) return QueueFull;
        return SimServer::WriteFrame(name, cobId, dlc, data);
    }
};

class CliReplayTest : public test::CliBusTest {
protected:
    void SetUp() override
    {
        // The base is set up first, so that bus_ exists before the listener joins it.
        test::CliBusTest::SetUp();
        auto registry = std::make_shared<ComponentRegistry>();
        // The listener gets a registry of its own, whose "KVPortal+" opens a server with no
        // simulated nodes. Its port therefore sits on bus_ beside the port that the CLI opens
        // through registry_.
        registry->Bind(
            "KVPortal+",
            ServerFactory{[] { return std::make_shared<sim::SimServer>(std::vector<SimNodeSpec>{}, false); },
                          {}});
        listener_ = std::make_unique<Listener>(registry);
        ASSERT_EQ(listener_->Connect(0), 0);
        ASSERT_EQ(listener_->Initialise(bus_, std::string("125000")), 0);
    }

    std::string Log(const std::string& text)
    {
        const std::string path = Path("recording.log");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before Run reads it.
        std::ofstream(path) << text;
        return path;
    }

    std::vector<std::string> Heard(std::size_t count)
    {
        // EXPECT rather than ASSERT: on a time-out the test still compares whatever arrived. A
        // frame beyond count that comes in before Frames is read shows up in the result too.
        EXPECT_TRUE(test::WaitUntil([&] { return listener_->Frames().size() >= count; }));
        return listener_->Frames();
    }

    std::unique_ptr<Listener> listener_;
};

// Four frames in candump log form; the last two share one time stamp, and the last one is a data
// frame with no bytes.
constexpr const char* kRecording =
    "(1436509052.249713) can0 301#1122\n"
    "(1436509052.251000) can0 3A0#R\n"
    "(1436509052.262000) can0 302#0102030405060708\n"
    "(1436509052.262000) can0 301#\n";

TEST_F(CliReplayTest, ASecondPortOnTheBusSeesTheFramesInOrder)
{
    // With --loop 2 the four frames are played twice, so 8 frames go out, each pass in the
    // recording's order.
    const Outcome outcome = Run({"replay", Log(kRecording), "--speed", "2", "--loop", "2"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Replayed 8 frames\n");
    EXPECT_EQ(outcome.err, "");
    const std::vector<std::string> once = {"769: 17 34", "928R:", "770: 1 2 3 4 5 6 7 8", "769:"};
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(Heard(8), twice);
}

// A pcapng capture (as the program writes it) goes out as its candump log would.
TEST_F(CliReplayTest, ACaptureReplaysAsTheLogDoes)
{
    const std::string path = Path("recording.pcapng");
    std::string error;
    std::unique_ptr<TraceFileWriter> writer = CreateTraceFile(path, TraceFileFormat::Pcapng, "can0", error);
    ASSERT_NE(writer, nullptr) << error;
    CanFrame frame;
    frame.timeStamp = TimeStampFromUnixMs(1436509052249);
    frame.cobId = 0x301;
    frame.dlc = 2;
    frame.data = {0x11, 0x22};
    ASSERT_TRUE(writer->Write(frame, TraceKind::Received));
    frame.timeStamp += 20000;  // 2 ms on
    frame.cobId = 0x3a0;
    // A remote frame with dlc 0 must come out as "928R:", just as the log's 3A0#R does.
    frame.rtr = 1;
    frame.dlc = 0;
    ASSERT_TRUE(writer->Write(frame, TraceKind::Sent));
    // The capture has to be committed before replay opens it.
    ASSERT_TRUE(writer->Commit()) << writer->Error();

    const Outcome outcome = Run({"replay", path});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out, "Replayed 2 frames\n");
    EXPECT_EQ(Heard(2), (std::vector<std::string>{"769: 17 34", "928R:"}));
}

TEST_F(CliReplayTest, TheDocumentCountsWhatWentOut)
{
    // With --speed max the replay sends without waiting between frames.
    const Outcome outcome = Run({"--json", "replay", Log(kRecording), "--speed", "max"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    const auto document = outcome.Document();
    EXPECT_EQ(document["command"], "replay");
    EXPECT_EQ(document["speed"], "max");
    EXPECT_EQ(document["sent"], 4);
    EXPECT_EQ(document["refused"], 0);
    EXPECT_EQ(document["ok"], true);
    EXPECT_EQ(Heard(4).size(), 4u);
}

TEST_F(CliReplayTest, RefusedFramesAndFileFaultsFailTheRunAndSayWhy)
{
    auto registry = std::make_shared<ComponentRegistry>();
    registry->Bind("KVPortal+", ServerFactory{[] { return std::make_shared<RefusingServer>(); }, {}});
    // Replacing registry_ makes the CLI's own port open a RefusingServer, while the listener keeps
    // its plain one. Of the four lines, both 0x3FF frames are refused, so 2 frames go out and only
    // 0x301 and 0x302 are heard.
    registry_ = registry;
    const Outcome refused = Run({"replay",
                                 Log("(1.0) can0 301#01\n(1.0) can0 3FF#02\n(1.0) can0 3FF#03\n"
                                     "(1.0) can0 302#04\n"),
                                 "--speed", "max"});
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "Replayed 2 frames\n");
    EXPECT_NE(refused.err.find("2 frames refused by the bus: ###ncWrite: 105"), std::string::npos)
        << refused.err;
    EXPECT_EQ(Heard(2), (std::vector<std::string>{"769: 1", "770: 4"}));

    const Outcome missing = Run({"replay", Path("no-such.log")});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "Replayed 0 frames\n");
    EXPECT_NE(missing.err.find("no-such.log"), std::string::npos) << missing.err;

    // The one good frame is still sent. The line that is no frame is passed over, and that alone
    // makes the exit code 1.
    const Outcome garbled = Run({"replay", Log("(1.0) can0 301#01\nthis is no frame\n"), "--speed", "max"});
    EXPECT_EQ(garbled.code, 1);
    EXPECT_EQ(garbled.out, "Replayed 1 frames\n");
    EXPECT_NE(garbled.err.find("1 line or block passed over"), std::string::npos) << garbled.err;
}

// The recording's second frame is an hour after its first: Ctrl+C ends the wait.
TEST_F(CliReplayTest, CtrlCStopsTheReplayAsFailed)
{
    std::stop_source stop;
    // Stops only once the first frame has been heard, so the replay is caught in the 3600 s wait
    // for the second frame (4600.0 minus 1000.0).
    std::thread interrupt([&] {
        test::WaitUntil([&] { return !listener_->Frames().empty(); });
        stop.request_stop();
    });
    const Outcome outcome =
        Run({"replay", Log("(1000.0) can0 301#01\n(4600.0) can0 302#02\n")}, stop.get_token());
    // Joined before the checks, so the thread never outlives stop and the listener it uses.
    interrupt.join();
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.out, "Replayed 1 frames\n");
    EXPECT_NE(outcome.err.find("stopped before the end of the recording"), std::string::npos) << outcome.err;
}

TEST_F(CliReplayTest, UsageErrors)
{
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"replay"}, "too few arguments"},
        {{"replay", "a.log", "b.log"}, "unexpected argument b.log"},
        {{"replay", "a.log", "--speed", "0"}, "--speed must be a number from 0.01 to 1000, or max, not 0"},
        {{"replay", "a.log", "--speed", "fast"}, "--speed must be a number"},
        {{"replay", "a.log", "--speed", "-2"}, "--speed must be a number"},
        {{"replay", "a.log", "--speed", "2x"}, "--speed must be a number"},
        {{"replay", "a.log", "--speed", "1e3"}, "--speed must be a number"},
        {{"replay", "a.log", "--speed", "1001"}, "--speed must be a number"},
        {{"replay", "a.log", "--loop", "0"}, "--loop must be a whole number in 1..1000000, not 0"},
        {{"scan", "--speed", "2"}, "option --speed does not belong to scan"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args);
        // Usage errors exit with 2. A speed such as "2x" or "1e3" is refused even though it begins
        // like a number.
        EXPECT_EQ(outcome.code, 2) << c.error;
        EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
    }
    // None of the refused command lines put anything on the bus.
    EXPECT_TRUE(listener_->Frames().empty());
}

}  // namespace
}  // namespace orvane

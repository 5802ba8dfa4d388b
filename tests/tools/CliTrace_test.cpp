// orvane-cli's trace file commands: decode prints a file's frames as the message list shows them
// (or as JSON lines), record writes what the simulated bus carried into a file.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "tools/CliTestBus.h"
#include "trace/TraceFile.h"

namespace orvane {
namespace {

using Json = nlohmann::json;
using Outcome = test::CliOutcome;

// Fixture on the CLI test bus that adds a sample candump log in the temp folder and a helper that
// splits captured output into lines.
class CliTraceTest : public test::CliBusTest {
protected:
    // Writes seven lines: six in candump log form and one that is no frame at all. The decode
    // tests expect five frames and two skipped lines, and the 20000004 line never appears in the
    // output, so it is the second skipped one. A trailing T marks a frame as sent.
    std::string LogFile()
    {
        const std::string path = Path("bus.log");
        std::ofstream(path) << "(1436509052.249713) can0 000#0105 T\n"
                               "(1436509052.250000) can0 705#00\n"
                               "(1436509052.251000) can0 605#4000100000000000 T\n"
                               "(1436509052.252000) can0 585#4300100091010300\n"
                               "(1436509052.253000) can0 20000004#0000000000000000\n"
                               "not a frame\n"
                               "(1436509052.254000) can0 18FEF100#AA\n";
        return path;
    }
    // A last line without a newline still counts; an empty text gives no lines at all.
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

TEST_F(CliTraceTest, DecodePrintsEveryFrameAsTheMessageListDoes)
{
    const Outcome outcome = Run({"decode", LogFile(), "--format", "CANopen"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    const auto lines = Lines(outcome.out);
    // Six output lines for five frames, because the 585 answer takes two: its summary and a
    // databytes line.
    ASSERT_EQ(lines.size(), 6u) << outcome.out;
    EXPECT_NE(lines[0].find("NMT"), std::string::npos) << lines[0];
    // COB-ID 0x705 is 0x700 plus node 5, so a single 00 byte from it reads as node 5's boot-up.
    EXPECT_NE(lines[1].find("Bootup, Node ID = 05, DLC = 1, Data (hex) = 00"), std::string::npos) << lines[1];
    EXPECT_NE(lines[3].find("SDO server, Node ID = 05, DLC = 8, Index = 1000, Sub-index = 00"),
              std::string::npos)
        << lines[3];
    // The answer 43 00 10 00 91 01 03 00 is an expedited upload of four bytes; its data bytes 91
    // 01 03 00, read little-endian, give 0x00030191.
    EXPECT_EQ(lines[4], "    #databytes 4: (0x00030191)");
    // The extended frame's line starts with its timestamp as a time of day to the millisecond and
    // ends with its data in lower-case hex.
    EXPECT_EQ(lines[5].substr(0, 13), "06:17:32.254 ");
    EXPECT_EQ(lines[5].substr(lines[5].size() - 3), " aa") << lines[5];
    // The skipped lines are reported on standard error, yet the run still exits 0.
    EXPECT_NE(outcome.err.find("orvane-cli: 2 lines or blocks of " + Path("bus.log") + " hold no frame"),
              std::string::npos)
        << outcome.err;
}

TEST_F(CliTraceTest, DecodeJsonIsOneObjectPerFrameThenTheCounts)
{
    const Outcome outcome = Run({"--json", "decode", LogFile(), "--format", "CANopen"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    const auto lines = Lines(outcome.out);
    ASSERT_EQ(lines.size(), 6u) << outcome.out;
    const Json nmt = Json::parse(lines[0]);
    // All six fraction digits of the log's timestamp are kept. The T suffix makes the first frame
    // "sent", and 000#0105 gives dlc 2 and data "01 05".
    EXPECT_EQ(nmt["time"], "2015-07-10T06:17:32.249713Z");
    EXPECT_EQ(nmt["direction"], "sent");
    EXPECT_EQ(nmt["id"], 0);
    EXPECT_EQ(nmt["dlc"], 2);
    EXPECT_EQ(nmt["data"], "01 05");
    // In JSON the databytes line sits in the answer's text array, so each frame stays one line of
    // output.
    const Json answer = Json::parse(lines[3]);
    EXPECT_EQ(answer["direction"], "received");
    ASSERT_EQ(answer["text"].size(), 2u);
    EXPECT_EQ(answer["text"][1], "    #databytes 4: (0x00030191)");
    const Json extended = Json::parse(lines[4]);
    // 0x18FEF100 does not fit in 11 bits, so the frame is flagged as extended.
    EXPECT_EQ(extended["id"], 0x18FEF100);
    EXPECT_EQ(extended["extended"], true);
    // After the frames comes one object that holds the counts.
    const Json counts = Json::parse(lines[5]);
    EXPECT_EQ(counts["ok"], true);
    EXPECT_EQ(counts["frames"], 5);
    EXPECT_EQ(counts["skipped"], 2);
}

TEST_F(CliTraceTest, DecodeOfWhatIsNoTraceFileFailsWithTheReason)
{
    std::ofstream(Path("notes.txt")) << "hello\n";
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {{Path("missing.log"), "No such file or directory"},
                 {Path("notes.txt"), "not a candump log or capture file"},
                 {Path(""), "a folder, not a regular file"}};
    // Each input that cannot be decoded exits 1, gives the reason on standard error and prints
    // nothing on standard output. Path("") names the fixture's folder itself.
    for (const auto& c : cases) {
        const Outcome outcome = Run({"decode", c.path});
        EXPECT_EQ(outcome.code, 1);
        EXPECT_NE(outcome.err.find(c.reason), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
}

// A second of the simulated bus: node 5's boot-up and what follows reach the file, in either
// format, and the file reads back with as many frames as said.
TEST_F(CliTraceTest, RecordWritesTheBusToTheFileAndSaysHowMany)
{
    // Both output formats are recorded from the same fixture bus, and each file is read back with
    // the library reader rather than the CLI.
    for (const bool pcap : {false, true}) {
        const std::string file = Path(pcap ? "bus.pcapng" : "bus.log");
        std::vector<std::string> args = {"--json", "record", "--out", file, "--seconds", "1"};
        if (pcap) args.push_back("--pcap");
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        const Json document = outcome.Document();
        EXPECT_EQ(document["lost"], 0);
        std::string error;
        auto reader = OpenTraceFile(file, error);
        ASSERT_TRUE(reader) << error;
        EXPECT_EQ(reader->Format(), pcap ? TraceFileFormat::Pcapng : TraceFileFormat::CandumpLog);
        std::uint64_t frames = 0;
        bool bootUp = false;
        TraceFileEntry entry;
        while (reader->Next(entry)) {
            ++frames;
            // Node 5's boot-up is COB-ID 0x705 with one byte, 00.
            bootUp =
                bootUp || (entry.frame.cobId == 0x705 && entry.frame.dlc == 1 && entry.frame.data[0] == 0);
        }
        // The count that the document reports must equal the number of frames the file really
        // holds.
        EXPECT_EQ(document["written"], frames);
        EXPECT_TRUE(bootUp);
    }
    // Without --json the count comes as a sentence on standard output.
    const Outcome text = Run({"record", "--out", Path("again.log"), "--seconds", "1"});
    EXPECT_EQ(text.code, 0);
    EXPECT_NE(text.out.find(" frames written to " + Path("again.log")), std::string::npos) << text.out;
}

TEST_F(CliTraceTest, RecordIntoAFolderFailsAndSaysWhy)
{
    // Path("") is the temp folder itself, so the output cannot be opened as a file.
    const Outcome outcome = Run({"record", "--out", Path(""), "--seconds", "1"});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_NE(outcome.err.find("could not be written: a folder, not a regular file"), std::string::npos)
        << outcome.err;
}

}  // namespace
}  // namespace orvane

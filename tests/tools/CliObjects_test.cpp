// orvane-cli on objects of any type against the simulated TOVA node: sdo read and write with a type,
// an EDS or a file (segmented and block), dump, and dcf export and import.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <nlohmann/json.hpp>
#include <sstream>

#include "canopen/DictionaryReadout.h"
#include "canserver/ComponentRegistry.h"
#include "device/SimulatedTova.h"
#include "dictionary/EdsReader.h"
#include "sim/TovaByteObjects.h"
#include "tools/CliTestBus.h"
#include "tools/cli/CliRunner.h"

namespace orvane {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

using Outcome = test::CliOutcome;

constexpr const char* kEds = ORVANE_TOVA_EDS;

class CliObjectsTest : public test::CliBusTest {
protected:
    // The commands (first bytes) of the requests to node 5 since the last call.
    std::vector<std::uint8_t> TakeCommands()
    {
        std::vector<std::uint8_t> commands;
        for (const test::Frame& frame : server_->TakeSent(0x605)) commands.push_back(frame[0]);
        return commands;
    }

    static bool Holds(const std::vector<std::uint8_t>& commands, std::uint8_t command)
    {
        return std::find(commands.begin(), commands.end(), command) != commands.end();
    }
};

std::string AsText(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// The device name takes a segmented (or block) upload; its type comes from --type or the EDS, the
// entry by index or by name.
TEST_F(CliObjectsTest, ReadsShowTheValueInItsTypesForm)
{
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::uint8_t request;  // the first request: 0x40 upload, 0xA4 block upload
    } cases[] = {
        {{"sdo", "read", "5", "0x1008", "0", "--type", "vs"}, "TOVA analog I/O node\n", 0x40},
        {{"sdo", "read", "5", "0x1008", "0", "--eds", kEds}, "TOVA analog I/O node\n", 0x40},
        {{"sdo", "read", "5", "manufacturer device name", "--eds", kEds}, "TOVA analog I/O node\n", 0x40},
        {{"sdo", "read", "5", "0x1008", "0", "--type", "vs", "--block"}, "TOVA analog I/O node\n", 0xA4},
        {{"sdo", "read", "5", "0x1009", "0", "--block"}, "50 43 42 20 33 2E 31 2D 43\n", 0xA4},
        {{"sdo", "read", "5", "0x1018", "1", "--type", "u32"}, "935\n", 0x40},
        {{"sdo", "read", "5", "0x1018", "1", "--type", "i16"}, "", 0x40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[3] + " " + c.args.back());
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.out, c.out);
        EXPECT_EQ(outcome.code, c.out.empty() ? 1 : 0) << outcome.err;
        const std::vector<std::uint8_t> commands = TakeCommands();
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.front() & 0xFC, c.request & 0xFC);
    }
    // A 4-byte value read as a 2-byte type is refused, never cut.
    const Outcome narrow = Run({"sdo", "read", "5", "0x1018", "1", "--type", "i16"});
    EXPECT_NE(narrow.err.find("the node sent 4 bytes"), std::string::npos) << narrow.err;

    const Outcome json = Run({"--json", "sdo", "read", "5", "0x1008", "0", "--eds", kEds});
    EXPECT_EQ(json.Document()["value"], "TOVA analog I/O node");
    EXPECT_EQ(json.Document()["type"], "vs");
    EXPECT_EQ(json.Document()["name"], "Manufacturer device name");
    EXPECT_EQ(json.Document()["size"], 20);
}

// Text that is no value of the type, or outside the EDS entry's limits, sends nothing.
TEST_F(CliObjectsTest, ValuesThatAreNoneOfTheTypeAreRefusedBeforeTheBus)
{
    const struct {
        std::vector<std::string> args;
        int code;
        std::string error;
    } cases[] = {
        {{"sdo", "write", "5", "0x2200", "0", "256", "--type", "u8"}, 2, "VALUE: "},
        {{"sdo", "write", "5", "0x2200", "0", "-1", "--type", "u8"}, 2, "VALUE: "},
        {{"sdo", "write", "5", "0x2300", "0", "16777217", "--type", "r32"}, 2, "VALUE: "},
        {{"sdo", "write", "5", "0x2F00", "0", "0g", "--type", "os"}, 2, "VALUE: "},
        {{"sdo", "write", "5", "0x2200", "0", "5", "--type", "u9"}, 2, "--type must be one of b, i8"},
        {{"sdo", "write", "5", "0x2200", "0", "5", "--block"}, 2, "VALUE needs its type"},
        {{"sdo", "write", "5", "0x2200", "0", "5", "--type", "u8", "--size", "1"},
         2,
         "--size goes with neither"},
        {{"sdo", "read", "5", "Debounce timer", "--type", "u8"}, 2, "needs --eds FILE"},
        {{"sdo", "write", "5", "Conversion rate code", "8", "--eds", kEds}, 2, "above the high limit 7"},
        {{"sdo", "read", "5", "Colour", "--eds", kEds}, 1, "no entry is named \"Colour\""},
        {{"sdo", "read", "5", "0x5ABC", "0", "--eds", kEds}, 1, "has no entry 0x5ABC sub 0: give its type"},
        {{"sdo", "read", "5", "0x1008", "0", "--eds", Path("none.eds")}, 1, "none.eds"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.code, c.code) << c.error;
        EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
        EXPECT_TRUE(server_->TakeSent(0x605).empty()) << c.error;
    }
    EXPECT_EQ(Run({"sdo", "write", "5", "Conversion rate code", "7", "--eds", kEds}).code, 0);
    EXPECT_EQ(TakeCommands(), std::vector<std::uint8_t>{0x2F});
}

// The data block goes to a file and comes from one: segmented up to the threshold, by block above
// it or when asked.
TEST_F(CliObjectsTest, TheDataBlockGoesToAFileAndComesFromOne)
{
    const std::string out = Path("block.bin");
    const std::vector<std::uint8_t> pattern = sim::TovaDataBlockPattern();
    for (const bool block : {false, true}) {
        SCOPED_TRACE(block ? "block" : "by type");
        std::vector<std::string> args = {"sdo", "read", "5", "0x2F00", "0", "--eds", kEds, "--file", out};
        if (block) args = {"sdo", "read", "5", "0x2F00", "0", "--block", "--file", out};
        const Outcome read = Run(args);
        EXPECT_EQ(read.code, 0) << read.err;
        EXPECT_EQ(read.out, "2048 bytes written to " + out + "\n");
        EXPECT_EQ(Read(out), AsText(pattern));
        // A DOMAIN is asked for by block (the EDS's type), as is anything with --block.
        EXPECT_EQ(TakeCommands().front() & 0xFC, 0xA4);
    }

    // Downloaded from a file: 1000 bytes go segmented, and the segments carry the file's bytes.
    std::string data(1000, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 13 + 1);
    Write(Path("in.bin"), data);
    const Outcome written =
        Run({"sdo", "write", "5", "0x2F00", "0", "--eds", kEds, "--file", Path("in.bin")});
    EXPECT_EQ(written.code, 0) << written.err;
    std::string sent;
    const std::vector<test::Frame> frames = server_->TakeSent(0x605);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.front(), (test::Frame{0x21, 0x00, 0x2F, 0x00, 0xE8, 0x03, 0, 0}));
    for (const test::Frame& frame : frames) {
        if ((frame[0] & 0xE0) != 0x00) continue;
        const int unused = (frame[0] >> 1) & 0x7;
        sent.append(frame.begin() + 1, frame.end() - unused);
    }
    EXPECT_EQ(sent, data);

    EXPECT_EQ(Run({"sdo", "write", "5", "0x2F00", "0", "--block", "--file", Path("in.bin")}).code, 0);
    EXPECT_EQ(TakeCommands().front() & 0xF9, 0xC0) << "a block download";

    // Only a regular file is sent; nothing goes on the bus otherwise.
    const Outcome folder = Run({"sdo", "write", "5", "0x2F00", "0", "--type", "d", "--file", Path("")});
    EXPECT_EQ(folder.code, 1);
    EXPECT_NE(folder.err.find("not a regular file"), std::string::npos) << folder.err;
    EXPECT_TRUE(server_->TakeSent(0x605).empty());
}

// An abort reaches the user with its code and meaning, on the terminal and in the document.
TEST_F(CliObjectsTest, AnAbortIsToldWithItsCodeAndMeaning)
{
    const struct {
        std::vector<std::string> args;
        std::string text;
        std::string code;
    } cases[] = {
        {{"sdo", "write", "5", "0x1008", "0", "My node", "--type", "vs"},
         "the node aborted the transfer: 0x06010002: attempt to write a read-only object",
         "0x06010002"},
        {{"sdo", "read", "5", "0x5ABC", "0", "--type", "u8"},
         "the node aborted the transfer: 0x06020000: object does not exist in the object dictionary",
         "0x06020000"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        const Outcome text = Run(args);
        EXPECT_EQ(text.code, 1);
        EXPECT_EQ(text.err, "orvane-cli: " + c.text + "\n");
        args.insert(args.begin(), "--json");
        const Json document = Run(args).Document();
        EXPECT_EQ(document["abortCode"], c.code);
        EXPECT_EQ(document["ok"], false);
    }
}

TEST_F(CliObjectsTest, DumpListsEveryReadableEntryWithItsValue)
{
    const dictionary::EdsRead eds = dictionary::ReadEdsFile(kEds);
    ASSERT_TRUE(eds.Ok()) << eds.fault;
    const std::size_t readable = ReadableEntries(*eds.description).size();

    const Outcome text = Run({"dump", "5", "--eds", kEds});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_NE(text.out.find("0x1008 sub 0  Manufacturer device name             TOVA analog I/O node\n"),
              std::string::npos)
        << text.out;
    EXPECT_NE(
        text.out.find(
            "0x2F00 sub 0  Data block                           2048 bytes (sdo read --file takes them)\n"),
        std::string::npos);
    EXPECT_NE(text.out.find("Node 5: " + std::to_string(readable) + " of " + std::to_string(readable) +
                            " entries read\n"),
              std::string::npos);

    const Json document = Run({"--json", "dump", "5", "--eds", kEds}).Document();
    EXPECT_EQ(document["ok"], true);
    ASSERT_EQ(document["entries"].size(), readable);
    for (const Json& entry : document["entries"]) {
        if (entry["index"] != 0x1018 || entry["subindex"] != 1) continue;
        EXPECT_EQ(entry["name"], "Vendor-ID");
        EXPECT_EQ(entry["value"], "935");
        EXPECT_EQ(entry["type"], "u32");
    }

    // Without an EDS: the communication objects the node has; those it lacks are no failure.
    const Outcome profile = Run({"dump", "5"});
    EXPECT_EQ(profile.code, 0) << profile.err;
    EXPECT_NE(profile.out.find("0x1018 sub 2  "), std::string::npos) << profile.out;
    EXPECT_NE(profile.out.find("entries of the communication objects are not in the node"),
              std::string::npos);
}

// An entry the node does not have (the EDS says it should) is shown with the reason, and the exit
// code says that not everything was read.
TEST_F(CliObjectsTest, DumpShowsAFailedEntryWithItsReason)
{
    const std::string eds = Path("small.eds");
    Write(eds,
          "[MandatoryObjects]\nSupportedObjects=1\n1=0x1000\n"
          "[ManufacturerObjects]\nSupportedObjects=1\n1=0x5ABC\n"
          "[1000]\nParameterName=Device type\nObjectType=0x7\nDataType=0x0007\nAccessType=ro\n"
          "[5ABC]\nParameterName=Maker counter\nObjectType=0x7\nDataType=0x0005\nAccessType=ro\n");
    const Outcome outcome = Run({"--json", "dump", "5", "--eds", eds});
    EXPECT_EQ(outcome.code, 1);
    const Json document = outcome.Document();
    ASSERT_EQ(document["entries"].size(), 2u);
    EXPECT_TRUE(document["entries"][0].contains("value"));
    EXPECT_FALSE(document["entries"][1].contains("value"));
    EXPECT_EQ(document["entries"][1]["abortCode"], "0x06020000");
    EXPECT_EQ(document["failed"], 1);

    const Outcome text = Run({"dump", "5", "--eds", eds});
    EXPECT_NE(
        text.out.find("0x5ABC sub 0  Maker counter                        not read: the node aborted the "
                      "transfer: 0x06020000: object does not exist in the object dictionary\n"),
        std::string::npos)
        << text.out;
}

// A DCF exported from the node and imported again differs in nothing; a changed value is written,
// read back and stored.
TEST_F(CliObjectsTest, DcfExportThenImportWritesOnlyTheChangedValue)
{
    const std::string dcf = Path("node5.dcf");
    const Outcome exported = Run({"dcf", "export", "5", "--eds", kEds, dcf});
    ASSERT_EQ(exported.code, 0) << exported.err;
    EXPECT_NE(exported.out.find(" values written to " + dcf + "\n"), std::string::npos) << exported.out;
    const dictionary::EdsRead read = dictionary::ReadEdsFile(dcf);
    ASSERT_TRUE(read.Ok()) << read.fault;
    EXPECT_EQ(read.description->commissioning->nodeId, 5);
    server_->TakeSent(0x605);

    const Outcome same = Run({"dcf", "import", "5", dcf, "--dry-run"});
    EXPECT_EQ(same.code, 0) << same.err;
    EXPECT_EQ(same.out, "Node 5: 0 entries differ\n");
    for (std::uint8_t command : TakeCommands()) EXPECT_EQ(command & 0xE0, 0x40) << "reads only";

    std::string text = Read(dcf);
    const std::size_t section = text.find("[2200]");
    ASSERT_NE(section, std::string::npos);
    const std::size_t value = text.find("ParameterValue=", section);
    text.replace(value, text.find('\n', value) - value, "ParameterValue=20");
    Write(dcf, text);

    const Outcome dry = Run({"dcf", "import", "5", dcf, "--dry-run"});
    EXPECT_EQ(dry.out,
              "Node 5: 1 entry differs\n  0x2200 sub 0  Debounce timer                     5 -> 20\n");
    for (std::uint8_t command : TakeCommands()) EXPECT_EQ(command & 0xE0, 0x40) << "reads only";

    const Outcome imported = Run({"--json", "dcf", "import", "5", dcf, "--save"});
    EXPECT_EQ(imported.code, 0) << imported.err;
    const Json document = imported.Document();
    EXPECT_EQ(document["saved"], true);
    ASSERT_EQ(document["differences"].size(), 1u);
    EXPECT_EQ(document["differences"][0]["state"], "verified");
    std::vector<test::Frame> downloads;
    for (const test::Frame& frame : server_->TakeSent(0x605))
        if ((frame[0] & 0xE0) == 0x20) downloads.push_back(frame);
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(downloads[0], (test::Frame{0x2F, 0x00, 0x22, 0x00, 20, 0, 0, 0}));
    EXPECT_EQ(downloads[1], (test::Frame{0x23, 0x10, 0x10, 0x01, 's', 'a', 'v', 'e'}));

    // A value the file cannot give writes nothing at all.
    text.replace(text.find("ParameterValue=20"), 17, "ParameterValue=300");
    Write(dcf, text);
    const Outcome faulty = Run({"dcf", "import", "5", dcf});
    EXPECT_EQ(faulty.code, 1);
    EXPECT_NE(faulty.err.find("nothing was written"), std::string::npos) << faulty.err;
    EXPECT_TRUE(server_->TakeSent(0x605).empty());
}

}  // namespace
}  // namespace orvane

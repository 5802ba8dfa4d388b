// orvane-cli against a simulated bus: exit codes, what goes to standard output and error, the
// --json documents, and the frames an import sends (none from a faulty file).
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "canserver/ComponentRegistry.h"
#include "device/SimulatedTova.h"
#include "sim/SimServer.h"
#include "support/AnsweringServer.h"
#include "support/FileSizeCap.h"
#include "tools/CliTestBus.h"
#include "tools/cli/CliArguments.h"
#include "tools/cli/CliRunner.h"

namespace orvane {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

using Outcome = test::CliOutcome;

// Fixture on the CLI test bus that adds a counter of SDO downloads sent to node 5 and a file
// writer.
class CliTest : public test::CliBusTest {
protected:
    // Download requests (command bytes 0x20 to 0x2F) sent to node 5 since the last call.
    std::size_t TakeDownloads()
    {
        std::size_t count = 0;
        // Takes every frame sent to COB-ID 0x605 (0x600 plus node 5), so the next call starts from
        // zero. For example, 0x2F & 0xE0 = 0x20 counts as a download, while an upload request 0x40
        // & 0xE0 = 0x40 does not.
        for (const test::Frame& frame : server_->TakeSent(0x605)) count += (frame[0] & 0xE0) == 0x20 ? 1 : 0;
        return count;
    }

    // Truncates any existing file, so each call leaves exactly the given text.
    void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
};

TEST_F(CliTest, UsageErrorsExitWithTwoAndSayWhy)
{
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"sdo", "read", "5", "12abc", "0"}, "INDEX must be a whole number in 0..65535, not 12abc"},
        {{"sdo", "read", "5", "0x", "0"}, "INDEX must be a whole number"},
        {{"sdo", "read", "0x80", "0x1000", "0"}, "NODE must be a whole number in 1..127, not 0x80"},
        // Node 0 (all nodes) is for nmt alone: nothing goes to COB-ID 0x600.
        {{"sdo", "read", "0", "0x1000", "0"}, "NODE must be a whole number in 1..127, not 0"},
        {{"sdo", "write", "0x0", "0x2200", "0", "1"}, "NODE must be a whole number in 1..127, not 0x0"},
        {{"export", "0", "f.toml"}, "NODE must be a whole number in 1..127, not 0"},
        {{"import", "5,0", "f.toml"}, "NODE must be a whole number in 1..127, not 0"},
        // An option never takes another option as its value.
        {{"--card", "--help", "scan"}, "option --card needs a value"},
        {{"--port", "--bitrate", "125000", "scan"}, "option --port needs a value"},
        {{"monitor", "--count", "-h"}, "option --count needs a value"},
        {{"sdo", "write", "5", "0x2200", "0", "256", "--size", "1"},
         "VALUE must be a whole number in -128..255"},
        {{"sdo", "write", "5", "0x2200", "0", "1", "--size", "3"}, "--size must be 1, 2 or 4"},
        {{"nmt", "start", "128"}, "NODE must be a whole number in 0..127"},
        {{"nmt", "go", "5"}, "unknown NMT command go"},
        {{"--bitrate", "100000", "scan"}, "--bitrate must be 50000, 125000, 250000 or 500000"},
        {{"--card", "Kvaser", "scan"}, "unknown card family Kvaser"},
        {{"frobnicate"}, "unknown command frobnicate"},
        {{"scan", "now"}, "unexpected argument now"},
        {{"scan", "--size", "1"}, "option --size does not belong to scan"},
        {{"scan", "--colour"}, "unknown option --colour"},
        {{"import", "5,,6", "f.toml"}, "NODE must be a whole number"},
        {{"import", "5", "f.toml", "--dry-run", "--save"}, "--dry-run and --save exclude each other"},
        {{"monitor", "--format", "candump"}, "--format must be"},
        {{"monitor", "--count", "1.5"}, "--count must be a whole number"},
        {{"export", "5"}, "too few arguments"},
        {{"import", "5", "f.toml", "--calibration"}, "cannot be undone: add --yes"},
        {{"import", "5", "f.toml", "--yes"}, "--yes goes only with --calibration"},
        {{"scan", "--calibration"}, "option --calibration does not belong to scan"},
        {{"record"}, "record needs --out FILE"},
        {{"record", "--out", "f.log", "--seconds", "0"}, "--seconds must be a whole number in 1..1000000"},
        {{"monitor", "--pcap"}, "option --pcap does not belong to monitor"},
        {{"decode"}, "too few arguments"},
        {{"decode", "f.log", "--format", "asc"}, "--format must be"},
    };
    // Every case must exit 2, name its problem, and put the usage text on standard error with
    // nothing on standard output.
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.code, 2) << c.error;
        EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
        EXPECT_NE(outcome.err.find("Usage: orvane-cli"), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
    // None of the rejected commands may reach the bus: no download to node 5 and no frame to
    // 0x600.
    EXPECT_EQ(TakeDownloads(), 0u);
    EXPECT_TRUE(server_->TakeSent(0x600).empty());

    // Under --json a usage error is also a document on standard output, with ok false and the bare
    // message; 300 is outside 0..127.
    const Outcome json = Run({"--json", "nmt", "start", "300"});
    EXPECT_EQ(json.code, 2);
    EXPECT_EQ(json.Document()["ok"], false);
    EXPECT_EQ(json.Document()["usageError"], "NODE must be a whole number in 0..127, not 300");
}

// With --json every usage error is a document too: --json alone asks for no help text, and
// "--card --json" is a card without a name, not the card "--json".
TEST_F(CliTest, JsonUsageErrorsAreDocuments)
{
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"--json"}, "no command given"},
        {{"--card", "--json", "scan"}, "option --card needs a value"},
        {{"scan", "--json", "--count", "--json"}, "option --count needs a value"},
    };
    // In each case --json stands among the arguments as a flag, so the error still comes as a
    // document holding both the message and the full usage text.
    for (const auto& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.code, 2) << c.error;
        EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
        ASSERT_TRUE(Json::accept(outcome.out)) << outcome.out;
        EXPECT_EQ(outcome.Document()["ok"], false);
        EXPECT_EQ(outcome.Document()["usageError"], c.error);
        EXPECT_EQ(outcome.Document()["usage"].get<std::string>().rfind("Usage: orvane-cli", 0), 0u);
    }
    // With no arguments the help is printed and the exit code is 0, not 2.
    EXPECT_EQ(Run({}).code, 0) << "no arguments at all: the help";
    EXPECT_EQ(Run({"--json", "--help"}).code, 0);
}

// Any byte may come in (a file name, a port, a value); what goes out is one valid JSON document,
// also after an import has written the node.
TEST_F(CliTest, JsonIsOneValidDocumentWhateverBytesComeIn)
{
    // The file name holds the bytes 0xFF and ESC. The single entry ch00 = 4242 is expected to
    // differ from the node, so it costs exactly one download.
    const std::string file = Path("node\xff\x1b.toml");
    WriteFile(file, "format-version = 1\n[delta]\nch00 = 4242\n");
    const Outcome imported = Run({"--json", "import", "5", file});
    EXPECT_EQ(imported.code, 0) << imported.err;
    ASSERT_TRUE(Json::accept(imported.out)) << imported.out;
    // Bytes that are not valid text are written as \x escapes with upper-case hex, so the document
    // stays valid JSON.
    EXPECT_EQ(imported.Document()["file"], Path("node") + "\\xFF\\x1B.toml");
    EXPECT_EQ(imported.Document()["nodes"][0]["differences"][0]["state"], "verified");
    EXPECT_EQ(TakeDownloads(), 1u);

    // Invalid bytes go into an index, a port, file names and a card; some of these runs fail, but
    // every one must still print one parsable document.
    const std::vector<std::vector<std::string>> runs = {
        {"--json", "sdo", "read", "5", "\xff", "0"},
        {"--json", "--port", "\xc3\x28", "scan"},
        {"--json", "export", "5", Path("\xe9t\xe9.toml")},
        {"--json", "import", "5", Path("gone\xfe.toml")},
        {"--json", "--card", "\xff", "scan"},
    };
    for (const auto& args : runs) {
        const Outcome outcome = Run(args);
        EXPECT_TRUE(Json::accept(outcome.out)) << args[args.size() - 2] << ": " << outcome.out;
    }
    EXPECT_EQ(Run({"--json", "sdo", "read", "5", "\xff", "0"}).Document()["usageError"],
              "INDEX must be a whole number in 0..65535, not \\xFF");
    // 0xC3 followed by '(' is not a valid UTF-8 sequence: only 0xC3 is escaped, and '(' stays as
    // it is.
    EXPECT_EQ(Run({"--json", "--port", "\xc3\x28", "scan"}).Document()["port"], "\\xC3(");
}

// File names, port names and values from outside reach the terminal with their control characters
// (C0, DEL, C1 and the 8-bit C1 bytes) as escapes: no escape sequence gets through.
TEST_F(CliTest, OutsideTextReachesTheTerminalAsEscapes)
{
    // ESC [2J is a terminal escape sequence and 0x9B is the 8-bit CSI byte; both must come out as
    // text.
    const std::string exported = Path("e\x1b[2J\x9b.toml");
    const Outcome exportRun = Run({"export", "5", exported});
    EXPECT_EQ(exportRun.code, 0) << exportRun.err;
    // The success message shows the name with ESC and 0x9B as \x escapes.
    EXPECT_EQ(exportRun.out, "Node 5: 217 entries written to " + Path("e") + "\\x1B[2J\\x9B.toml\n");

    // Each run fails on purpose, so the escaped text appears in error messages: a missing file
    // with an OSC sequence, CSI in an index, a UTF-8 encoded CSI in a card name, an NMT command,
    // and a missing folder.
    const std::vector<std::vector<std::string>> runs = {
        {"import", "5", Path("gone\x1b]0;x\x07.toml")},
        {"sdo", "read", "5",
         "\x9b"
         "31m",
         "0"},
        {"--card",
         "\xc2\x9b"
         "2J",
         "scan"},
        {"nmt", "\x1b[2J", "5"},
        {"export", "5", Path("no-such-folder/\x1b[2J.toml")},
    };
    for (const auto& args : runs) {
        const Outcome outcome = Run(args);
        const std::string said = outcome.out + outcome.err;
        EXPECT_NE(outcome.code, 0);
        // No raw ESC, BEL or 0x9B byte may get through, and neither may the two-byte UTF-8 form of
        // CSI checked next.
        EXPECT_EQ(said.find_first_of("\x1b\x07\x9b"), std::string::npos) << said;
        EXPECT_EQ(said.find("\xc2\x9b"), std::string::npos) << said;
    }
    // The missing file's name appears in the error with every control byte escaped.
    EXPECT_NE(Run({"import", "5", Path("gone\x1b]0;x\x07.toml")}).err.find("gone\\x1B]0;x\\x07.toml"),
              std::string::npos);
}

// Ctrl+C during an import: the first stop lets the entry on the bus finish and sends nothing
// after it; the second gives it up, and the entry is reported as sent but not confirmed, never as
// not written.
TEST_F(CliTest, AStoppedImportSaysWhatTheNodeTookAndWhatIsUnknown)
{
    const std::string file = Path("stop.toml");
    WriteFile(file, "format-version = 1\n[delta]\nch00 = 4242\nch01 = 4243\n");
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "twice" : "once");
        std::stop_source gentle;
        std::stop_source now;
        // Called on each frame written. The first download to node 5 requests the gentle stop; in
        // the second round it also requests the immediate one, while that entry is still on the
        // bus.
        server_->OnWrite([&](std::uint16_t cobId, const test::Frame& data) {
            if (cobId != 0x605 || (data[0] & 0xE0) != 0x20) return;
            gentle.request_stop();
            if (twice) now.request_stop();
        });
        // The two tokens become the environment's stop and stopNow.
        const Outcome outcome =
            Run({"--json", "import", "5", file, "--save"}, gentle.get_token(), now.get_token());
        // The hook captures this round's stop sources by reference, and they go out of scope at
        // the end of the round, so the hook is removed first.
        server_->OnWrite({});
        EXPECT_EQ(outcome.code, 1);
        const Json node = outcome.Document()["nodes"][0];
        EXPECT_EQ(node["ok"], false);
        // A gentle stop lets the first entry finish and be verified. An immediate stop drops the
        // wait for its answer, so its state is unknown, not failed.
        EXPECT_EQ(node["differences"][0]["state"], twice ? "unconfirmed" : "verified");
        EXPECT_EQ(node["differences"][1]["state"], "not attempted");
        // The EEPROM store is never sent after a stop, so saved stays null rather than false.
        EXPECT_EQ(node["saved"], nullptr);
        EXPECT_NE(node["report"].back().get<std::string>().find(
                      twice ? "0 of 2 entries written and verified, 1 sent but not confirmed, 1 not "
                              "attempted; cancelled"
                            : "1 of 2 entries written and verified, 1 not attempted; cancelled"),
                  std::string::npos)
            << node["report"];
        // In both rounds only the first entry went out.
        EXPECT_EQ(TakeDownloads(), 1u) << "neither the second entry nor the store";
    }
}

TEST_F(CliTest, HelpForTheToolAndEveryCommand)
{
    const std::vector<std::vector<std::string>> asks = {{"--help"},
                                                        {},
                                                        {"scan", "--help"},
                                                        {"nmt", "-h"},
                                                        {"sdo", "read", "--help"},
                                                        {"sdo", "write", "--help"},
                                                        {"monitor", "--help"},
                                                        {"export", "--help"},
                                                        {"import", "--help"},
                                                        {"dump", "--help"},
                                                        {"dcf", "export", "--help"},
                                                        {"dcf", "import", "--help"},
                                                        {"decode", "--help"},
                                                        {"record", "--help"}};
    for (const auto& args : asks) {
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.code, 0);
        // Help goes to standard output and starts with the usage line or the program's name, and
        // it exits 0 for the tool and for every command.
        EXPECT_EQ(outcome.out.rfind("Usage: orvane-cli", 0) == 0 || outcome.out.rfind("orvane-cli:", 0) == 0,
                  true)
            << outcome.out;
    }
    EXPECT_NE(Run({"import", "--help"}).out.find("import NODE[,NODE...] FILE [--dry-run] [--save]"),
              std::string::npos);
}

// What the settings said before the command reaches the JSON document as well.
TEST_F(CliTest, StartWarningsAreInTheDocument)
{
    // The warnings reach Run through the environment, as if they came from reading the settings.
    const std::vector<std::string> warnings = {"orvane.conf:3: unknown key 'colour'"};
    const Outcome scan = Run({"--json", "scan"}, {}, {}, warnings);
    // They are printed on standard error with the program prefix, and the document also carries
    // them unchanged.
    EXPECT_NE(scan.err.find("orvane-cli: orvane.conf:3: unknown key 'colour'"), std::string::npos);
    EXPECT_EQ(scan.Document()["warnings"], Json::array({warnings[0]}));
    // Even a usage error document keeps them.
    const Outcome usage = Run({"--json", "scan", "now"}, {}, {}, warnings);
    EXPECT_EQ(usage.Document()["warnings"], Json::array({warnings[0]}));
}

TEST_F(CliTest, ScanListsTheNodesAndJsonIsOneDocument)
{
    // The fixture bus has only node 5, so the text output is a single number per line.
    const Outcome text = Run({"scan"});
    EXPECT_EQ(text.code, 0);
    EXPECT_EQ(text.out, "5\n");
    const Outcome json = Run({"--json", "scan"});
    EXPECT_EQ(json.code, 0);
    const Json document = json.Document();
    EXPECT_EQ(document["nodes"], Json::array({5}));
    EXPECT_EQ(document["ok"], true);
    // The document names the card family bound in the fixture's registry.
    EXPECT_EQ(document["card"], "Kvaser+");
}

TEST_F(CliTest, SdoReadAndWriteSayValueSizeAndAbortCode)
{
    // A one-byte write must go out as a single expedited download.
    EXPECT_EQ(Run({"sdo", "write", "5", "0x2200", "0", "20", "--size", "1"}).code, 0);
    const std::vector<test::Frame> sent = server_->TakeSent(0x605);
    ASSERT_EQ(sent.size(), 1u);
    // 0x2F is a download with e and s set and n = 3 unused bytes, for one byte of data. Then come
    // index 0x2200 little-endian as 00 22, sub-index 0, and the value 20.
    EXPECT_EQ(sent[0], (test::Frame{0x2F, 0x00, 0x22, 0x00, 20, 0, 0, 0}));

    // Each run opens the bus anew, and the simulated node starts with its defaults.
    const Outcome read = Run({"sdo", "read", "5", "0x2200", "0"});
    EXPECT_EQ(read.code, 0);
    // The value is printed with its size in bytes.
    EXPECT_EQ(read.out, "5 (1 byte)\n");
    // 0x1017 answers with two bytes and the value 0.
    EXPECT_EQ(Run({"sdo", "read", "5", "0x1017", "0"}).out, "0 (2 bytes)\n");

    // Index 0x1234 does not exist on the node. The abort makes the exit code 1, standard error
    // gives the code with its meaning, and the document gives the code as a hex string.
    const Outcome missing = Run({"--json", "sdo", "read", "5", "0x1234", "0"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("0x06020000: object does not exist in the object dictionary"),
              std::string::npos);
    const Json document = missing.Document();
    EXPECT_EQ(document["abortCode"], "0x06020000");
    EXPECT_EQ(document["ok"], false);

    // Node 9 is not on the bus, so the read ends after the 100 ms SDO wait that Run sets.
    const Outcome silent = Run({"sdo", "read", "9", "0x1000", "0"});
    EXPECT_EQ(silent.code, 1);
    EXPECT_NE(silent.err.find("no answer within 100 ms"), std::string::npos) << silent.err;
}

TEST_F(CliTest, NmtSendsItsFrame)
{
    // NMT frames go to COB-ID 0: the command byte first, then the node, where "all" becomes 0.
    // Reset communication is 0x82, start is 0x01, and pre-operational is 0x80.
    EXPECT_EQ(Run({"nmt", "reset-comm", "all"}).code, 0);
    EXPECT_EQ(server_->TakeSent(0x000), (std::vector<test::Frame>{{0x82, 0, 0, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(Run({"nmt", "start", "0"}).code, 0) << "node 0: all nodes";
    EXPECT_EQ(server_->TakeSent(0x000), (std::vector<test::Frame>{{0x01, 0, 0, 0, 0, 0, 0, 0}}));
    // The node may be given in hex.
    EXPECT_EQ(Run({"nmt", "preop", "0x05"}).code, 0);
    EXPECT_EQ(server_->TakeSent(0x000), (std::vector<test::Frame>{{0x80, 5, 0, 0, 0, 0, 0, 0}}));
}

TEST_F(CliTest, ExportThenImportOfAChangedFileWritesOnlyTheDifferences)
{
    const std::string file = Path("node5.toml");
    const Outcome exported = Run({"export", "5", file});
    ASSERT_EQ(exported.code, 0) << exported.err;
    // The export counts its entries; the later edits rely on keys that it wrote.
    EXPECT_EQ(exported.out, "Node 5: 217 entries written to " + file + "\n");
    // The export's SDO frames are thrown away, so the download counts that follow start from zero.
    server_->TakeSent(0x605);

    // The same file again: nothing differs, nothing is written.
    const Outcome same = Run({"import", "5", file});
    EXPECT_EQ(same.code, 0);
    EXPECT_EQ(TakeDownloads(), 0u);

    std::string text = Read(file);
    // Three edits: ch05 gets a new value, debounce-timer gets 20 with its old value turned into a
    // '#' comment, and the ADC mode goes from 0 to 1.
    for (const auto& [from, to] :
         {std::pair{"ch05 = 100000", "ch05 = 2500"}, std::pair{"debounce-timer = ", "debounce-timer = 20\n#"},
          std::pair{"mode = 0", "mode = 1"}}) {
        const std::size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, std::string(from).size(), to);
    }
    WriteFile(file, text);

    // A dry run lists all three differences but sends no download.
    const Outcome dry = Run({"--json", "import", "5", file, "--dry-run"});
    EXPECT_EQ(dry.code, 0) << dry.err;
    EXPECT_EQ(dry.Document()["nodes"][0]["differences"].size(), 3u);
    EXPECT_EQ(TakeDownloads(), 0u);

    // --save adds the EEPROM store after the three writes.
    const Outcome imported = Run({"--json", "import", "5", file, "--save"});
    EXPECT_EQ(imported.code, 0) << imported.err;
    const Json node = imported.Document()["nodes"][0];
    EXPECT_EQ(node["ok"], true);
    EXPECT_EQ(node["saved"], true);
    ASSERT_EQ(node["differences"].size(), 3u);
    // Differences are named section.key, and delta.ch05 reports the file's value of 2500.
    EXPECT_EQ(node["differences"][0]["entry"], "adc.mode");
    EXPECT_EQ(node["differences"][1]["entry"], "delta.ch05");
    EXPECT_EQ(node["differences"][1]["file"], 2500);
    EXPECT_EQ(node["differences"][2]["entry"], "eeprom.debounce-timer");
    for (const Json& difference : node["differences"]) EXPECT_EQ(difference["state"], "verified");
    EXPECT_EQ(TakeDownloads(), 4u);  // three entries and the store
}

// An export that cannot be written leaves the old file byte for byte and says why; a FIFO in the
// file's place is refused at once instead of waiting for a reader that never comes.
TEST_F(CliTest, AFailedExportLeavesTheOldFileAndSaysWhy)
{
    const std::string file = Path("node5.toml");
    WriteFile(file, "format-version = 1\n");
    Outcome exported;
    {
        // For this scope, files may not grow past 1024 bytes, which is far less than a full export
        // needs.
        const test::FileSizeCap cap(1024);
        ASSERT_TRUE(cap.Ok());
        exported = Run({"export", "5", file});
    }
    EXPECT_EQ(exported.code, 1);
    // After the progress lines, the one fault.
    const auto fault = [&] { return exported.err.substr(exported.err.find("orvane-cli: ")); };
    // The error names the file and the system's reason.
    EXPECT_EQ(fault(), "orvane-cli: " + file + ": could not be written: File too large\n");
    // The old content must be exactly as it was before the failed export.
    EXPECT_EQ(Read(file), "format-version = 1\n");

    const std::string fifo = Path("fifo.toml");
    // Creates a FIFO where the export file would go.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    exported = Run({"export", "5", fifo});
    EXPECT_EQ(exported.code, 1);
    // Opening is refused because the path is not a regular file, so the run does not block waiting
    // for a reader.
    EXPECT_EQ(fault(), "orvane-cli: " + fifo + ": could not be opened for writing: not a regular file\n");
}

TEST_F(CliTest, CalibrationConstantsGoOnlyWhenAskedFor)
{
    const std::string file = Path("cal.toml");
    // Only an export with --calibration writes the calibration constants.
    ASSERT_EQ(Run({"export", "5", file, "--calibration"}).code, 0);
    std::string text = Read(file);
    const std::size_t at = text.find("'1V #3' = ");
    ASSERT_NE(at, std::string::npos) << text;
    // Replaces the rest of that line with -77, so the constant is the only difference from the
    // node.
    text.replace(at, text.find('\n', at) - at, "'1V #3' = -77");
    WriteFile(file, text);
    // Drains the export's frames so that the checks below count only the imports.
    server_->TakeSent(0x605);

    // Without --calibration the constants are left out, and said to be, in the JSON document too.
    const Outcome without = Run({"import", "5", file});
    EXPECT_EQ(without.code, 0);
    EXPECT_NE(without.err.find("the calibration constants of the file are left out"), std::string::npos);
    // Leaving out the constant leaves nothing to write.
    EXPECT_EQ(TakeDownloads(), 0u);
    const Outcome withoutJson = Run({"--json", "import", "5", file});
    EXPECT_EQ(withoutJson.code, 0);
    ASSERT_EQ(withoutJson.Document()["warnings"].size(), 1u) << withoutJson.out;
    // The warning names the file and the option that would write the constants.
    EXPECT_EQ(
        withoutJson.Document()["warnings"][0],
        file + ": the calibration constants of the file are left out (--calibration --yes writes them)");

    const Outcome with = Run({"--json", "import", "5", file, "--calibration", "--yes"});
    EXPECT_EQ(with.code, 0) << with.err;
    EXPECT_EQ(with.Document()["nodes"][0]["differences"][0]["entry"], "calibration.1V #3");
    EXPECT_EQ(TakeDownloads(), 2u);  // the write enable and the constant
}

// Simulated node 5 whose downloads to one entry are refused with abort code 0x08000020 instead of
// reaching the node; its uploads are served as usual.
class DownloadRefusingServer : public test::RecordingSimServer {
public:
    // index and sub select the one object whose downloads are refused.
    DownloadRefusingServer(std::uint16_t index, std::uint8_t sub)
        : RecordingSimServer(5, sim::TovaFaults{}), index_(index), sub_(sub)
    {
    }
    // Keeps the callback sink so that WriteFrame can answer through it.
    int Advise(std::shared_ptr<ICanCallBack> sink) override
    {
        sink_ = sink;
        return RecordingSimServer::Advise(std::move(sink));
    }
    int WriteFrame(const char* name, std::uint16_t cobId, std::uint8_t dlc, const std::uint8_t* data) override
    {
        // Refused only when the frame is an 8-byte download to node 5 whose bytes 1 and 2 (the
        // index, little-endian) and byte 3 (the sub-index) match.
        const bool refused = cobId == 0x605 && dlc == 8 && (data[0] & 0xE0) == 0x20 &&
                             data[1] == (index_ & 0xFF) && data[2] == (index_ >> 8) && data[3] == sub_;
        // Every other frame, or any frame before Advise, goes to the simulated node and is
        // recorded.
        if (!refused || sink_ == nullptr) return RecordingSimServer::WriteFrame(name, cobId, dlc, data);
        // An abort frame: command 0x80, the same index and sub-index, and abort code 0x08000020
        // little-endian as 20 00 00 08.
        const std::uint8_t abort[8] = {0x80, data[1], data[2], data[3], 0x20, 0x00, 0x00, 0x08};
        // The abort arrives on 0x585 as if node 5 had sent it; the refused frame is never recorded
        // as sent.
        test::Receive(*sink_, name, 0x585, false, 8, abort);
        return 0;
    }

private:
    const std::uint16_t index_;
    const std::uint8_t sub_;
    std::shared_ptr<ICanCallBack> sink_;  // set by Advise, before any frame is written
};

// The node refuses the ADC mode, or the store in EEPROM after it: the report and the document say
// so with the node's abort code, in the entry's place or the store's. Each run has a bus (and a
// node) of its own.
TEST_F(CliTest, ARefusedAdcWriteOrStoreSaysTheAbortCode)
{
    const std::string cannotStore =
        "the node aborted the transfer: 0x08000020: data cannot be transferred or stored to the application";
    const std::string file = Path("mode.toml");
    WriteFile(file, "format-version = 1\n[adc]\nmode = 1\n");
    struct Row {
        const char* what;
        std::uint16_t index;
        std::uint8_t sub;
        std::string state;
        std::string line;
    };
    // 0x2100 sub-index 4 is where adc.mode is written, and 0x1010 sub-index 1 is the store to
    // EEPROM that --save sends.
    const Row rows[] = {
        {"mode refused", 0x2100, 4, "failed", "Node 5: adc.mode not written: " + cannotStore},
        {"store refused", 0x1010, 1, "verified",
         "Node 5: 1 of 1 entries written and verified; not stored in EEPROM: " + cannotStore},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row replaces the fixture's registry with one serving its own refusing server.
        const auto server = std::make_shared<DownloadRefusingServer>(row.index, row.sub);
        auto registry = std::make_shared<ComponentRegistry>();
        registry->Bind("KVPortal+", ServerFactory{[server] { return server; }, {}});
        registry_ = registry;

        // The JSON run below uses a port name of its own, so it gets a fresh bus and node instead
        // of the state left by the text run.
        const std::string port = std::string("refusing ") + row.what;
        const Outcome text = Run({"--port", port, "import", "5", file, "--save"});
        EXPECT_EQ(text.code, 1);
        EXPECT_NE(text.out.find(row.line + "\n"), std::string::npos) << text.out;

        const Outcome json = Run({"--json", "--port", port + " again", "import", "5", file, "--save"});
        EXPECT_EQ(json.code, 1);
        const Json node = json.Document()["nodes"][0];
        EXPECT_EQ(node["ok"], false);
        const Json& entry = node["differences"][0];
        EXPECT_EQ(entry["entry"], "adc.mode");
        EXPECT_EQ(entry["state"], row.state);
        // Only a refused entry carries abortCode; a refused store puts the code in the save fields
        // instead.
        const bool entryRefused = row.index == 0x2100;
        EXPECT_EQ(entry.contains("abortCode"), entryRefused) << entry;
        if (entryRefused) {
            EXPECT_EQ(entry["abortCode"], "0x08000020");
            EXPECT_EQ(entry["abortMeaning"], "data cannot be transferred or stored to the application");
            EXPECT_EQ(entry["reason"], "not written: " + cannotStore);
            // After a failed entry the store is never sent, so saved is null rather than false.
            EXPECT_EQ(node["saved"], nullptr) << "not sent after a failed entry";
        } else {
            EXPECT_EQ(node["saved"], false);
            EXPECT_EQ(node["saveAbortCode"], "0x08000020");
            EXPECT_EQ(node["saveAbortMeaning"], "data cannot be transferred or stored to the application");
            EXPECT_EQ(node["saveReason"], cannotStore);
        }
        // The report lines are compared as strings, because a refused store leaves its entry
        // verified.
        const std::vector<std::string> report = node["report"];
        EXPECT_NE(std::find(report.begin(), report.end(), row.line), report.end()) << node["report"];
    }
}

TEST_F(CliTest, AFaultyFileWritesNothingAndNamesTheLine)
{
    const std::string file = Path("bad.toml");
    for (const auto& [text, error] : {
             std::pair<std::string, std::string>{"format-version = 1\n[delta]\nch01 = 1\nch02 = 5000001\n",
                                                 file + ":4: 'delta.ch02' = 5000001 is outside 0..5000000"},
             {"format-version = 1\n[delta]\nch01 = 1\nchannel2 = 5\n",
              file + ":4: unknown key 'delta.channel2'"},
             {"format-version = 1\n[delta\nch01 = 1\n", file + ":2:"},
         }) {
        WriteFile(file, text);
        const Outcome outcome = Run({"--json", "import", "5", file});
        EXPECT_EQ(outcome.code, 1);
        EXPECT_NE(outcome.err.find(error), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.Document()["ok"], false);
        // Not a single frame reaches node 5, not even an upload, so the file is checked before the
        // node is read.
        EXPECT_TRUE(server_->TakeSent(0x605).empty());
    }
}

TEST_F(CliTest, AnImportThatReachesOnlySomeNodesIsAFailure)
{
    const std::string file = Path("part.toml");
    WriteFile(file, "format-version = 1\n[delta]\nch00 = 4242\n");
    // Node 7 does not exist on the fixture bus.
    const Outcome outcome = Run({"--json", "import", "5,7", file});
    EXPECT_EQ(outcome.code, 1);
    const Json document = outcome.Document();
    EXPECT_EQ(document["nodes"][0]["ok"], true);
    EXPECT_EQ(document["nodes"][1]["ok"], false);
    // Node 5 is still written; node 7 fails at reading, before any write, and the run as a whole
    // exits 1.
    EXPECT_NE(outcome.err.find("Node 7: could not be read; nothing was written to it"), std::string::npos);
}

TEST_F(CliTest, ASegmentedAnswerIsNoValue)
{
    // The node announces a 43-byte device name in a segmented answer.
    const auto server =
        std::make_shared<test::AnsweringServer>(test::UploadsAnsweredWith(5, 0x41, {43, 0, 0, 0}));
    auto registry = std::make_shared<ComponentRegistry>();
    registry->Bind("KVPortal+", ServerFactory{[server] { return server; }, {}});
    registry_ = registry;
    const Outcome read = Run({"sdo", "read", "5", "0x1008", "0"});
    EXPECT_EQ(read.code, 1);
    EXPECT_EQ(read.out, "");
    EXPECT_NE(read.err.find("the node answers with a segmented transfer, which is not supported here"),
              std::string::npos)
        << read.err;
    const auto writes = server->Writes();
    // The two frames are the upload request and then the client's abort.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[1].cobId, 0x605);
    // The abort names index 0x1008, sub-index 0, and abort code 0x05040001 little-endian.
    EXPECT_EQ(writes[1].data, (test::Frame{0x80, 0x08, 0x10, 0x00, 0x01, 0x00, 0x04, 0x05}))
        << "the transfer is aborted";
}

TEST_F(CliTest, ExportOfAMissingNodeEndsAfterOneTimeOut)
{
    // Node 20 is not on the bus.
    const Outcome exported = Run({"export", "20", Path("node20.toml")});
    EXPECT_EQ(exported.code, 1);
    EXPECT_NE(exported.err.find("orvane-cli: node 20 does not answer\n"), std::string::npos) << exported.err;
    // 0x614 is 0x600 plus 20: one request only, so the export gives up after the first time-out
    // instead of trying every entry.
    EXPECT_EQ(server_->TakeSent(0x614).size(), 1u);
}

// Two simulated nodes with ID 5 on the bus.
TEST_F(CliTest, TwoDevicesWithOneNodeIdAreToldByScanReadAndExport)
{
    auto registry = std::make_shared<ComponentRegistry>();
    registry->Bind(
        "KVPortal+",
        ServerFactory{
            [] {
                // Each spec is a node ID with its firmware, and both nodes use ID 5.
                return std::make_shared<sim::SimServer>(std::vector<SimNodeSpec>{{5, 42}, {5, 42}}, false);
            },
            {}});
    registry_ = registry;
    const std::string reason = "node 5 answered twice: two devices may share node ID 5";
    const Outcome scan = Run({"scan"});
    EXPECT_EQ(scan.code, 1);
    // Scan still lists node 5, then the reason, on standard output, and it exits 1.
    EXPECT_EQ(scan.out, "5\n" + reason + "\n");
    EXPECT_NE(scan.err.find(reason), std::string::npos);

    const Outcome read = Run({"sdo", "read", "5", "0x1000", "0"});
    EXPECT_EQ(read.code, 1);
    // A read also detects the second answer and fails with the same reason.
    EXPECT_NE(read.err.find(reason), std::string::npos) << read.err;

    const Outcome exported = Run({"export", "5", Path("twins.toml")});
    EXPECT_EQ(exported.code, 1);
    EXPECT_NE(exported.err.find("orvane-cli: " + reason), std::string::npos) << exported.err;
}

TEST_F(CliTest, MonitorPrintsDecodedLines)
{
    // The run ends after four decoded lines, and the boot-up must be among them.
    const Outcome outcome = Run({"--json", "monitor", "--format", "CANopen", "--count", "4"});
    EXPECT_EQ(outcome.code, 0);
    const Json lines = outcome.Document()["lines"];
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines.dump().find("Bootup, Node ID = 05, DLC = 1, Data (hex) = 00"), std::string::npos)
        << lines;
}

// The program itself, on the settings of an empty configuration folder: the simulated "Kvaser+"
// bus with nodes 5 and 6.
TEST_F(CliTest, TheProgramRunsOnTheDefaultSimulatedBus)
{
    // Runs the built program with XDG_CONFIG_HOME pointing at the empty temp folder, so no user
    // settings are read, and throws standard error away.
    const std::string command = "XDG_CONFIG_HOME=" + Path("") + " " + ORVANE_CLI + " --json scan 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    // pclose returns the wait status, and WEXITSTATUS takes the exit code from it.
    const int status = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Json::parse(out)["nodes"], Json::array({5, 6}));

    // 0x10000 is one more than the largest index, so the real program also exits 2.
    const int usage = std::system((std::string(ORVANE_CLI) + " sdo read 5 0x10000 0 2>/dev/null").c_str());
    EXPECT_EQ(WEXITSTATUS(usage), 2);
}

// Under a file size limit the program is not killed by the signal the limit sends: the export fails
// with the reason and the old file stays.
TEST_F(CliTest, TheProgramOutlivesAFileSizeLimit)
{
    const std::string file = Path("node5.toml");
    WriteFile(file, "old\n");
    // ulimit -f counts blocks of 512 bytes: the file has some 6 KiB.
    const std::string command =
        "ulimit -f 2; XDG_CONFIG_HOME=" + Path("") + " " + ORVANE_CLI + " export 5 " + file + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    const int status = ::pclose(pipe);
    // A run killed by SIGXFSZ would not count as exited, so this tells a handled limit apart from
    // a killed process.
    ASSERT_TRUE(WIFEXITED(status)) << out;
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;
    EXPECT_NE(out.find(file + ": could not be written: File too large"), std::string::npos) << out;
    // The old content must be exactly as it was before.
    EXPECT_EQ(Read(file), "old\n");
}

}  // namespace
}  // namespace orvane

// Export and import against the simulated TOVA node: the exact frames an import sends, a round trip
// of every value through a file, and what is reported when the node stops answering or refuses an
// entry.
#include "device/NodeConfigTransfer.h"

#include <gtest/gtest.h>

#include "canopen/SdoClient.h"
#include "device/NodeConfigEntries.h"
#include "device/NodeConfigFile.h"
#include "device/SimulatedTova.h"
#include "support/InlineTovaServer.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;
using Bytes = std::array<std::uint8_t, 8>;

// The simulated node's ID. SDO requests to it go on COB-ID 0x600 + 5 = 0x605.
constexpr int kNode = 5;

// Gives 0 for a key that is not found. The keys used in this file are expected to exist.
std::size_t Entry(ConfigSection section, std::string_view key)
{
    return FindConfigEntry(section, key).value_or(0);
}

struct Fixture {
    // The SDO client waits 50 ms for each answer; this is the "no answer within 50 ms" in the
    // reports below.
    explicit Fixture(sim::TovaFaults faults = {}) : port({Config(faults)}), sdo(port.port, 50ms) {}
    static sim::TovaConfig Config(sim::TovaFaults faults)
    {
        sim::TovaConfig config;
        config.nodeId = kNode;
        config.faults = std::move(faults);
        return config;
    }
    // The requests sent to the node since the last call.
    std::vector<Bytes> TakeRequests()
    {
        std::vector<Bytes> requests;
        for (const sim::SimFrame& frame : port.server->Writes()) {
            if (frame.cobId == 0x600 + kNode) requests.push_back(frame.data);
        }
        port.server->ClearWrites();
        return requests;
    }
    NodeRead Read(const NodeConfiguration* wanted = nullptr)
    {
        // Reads through the fixture's SDO client and passes `wanted` on to the read unchanged.
        return ReadNodeConfiguration(sdo, kNode, {}, {}, wanted);
    }

    test::InlineTovaPort port;
    SdoClient sdo;
};

// A value for every entry that differs from what a fresh node holds.
NodeConfiguration ChangedFrom(const NodeConfiguration& node)
{
    // An entry the node did not report, such as a calibration constant in a plain export, is left
    // empty and so never differs. Any other entry moves to its minimum when at its maximum, and
    // otherwise to `was + 1 + i`, capped at the maximum. For example, i = 0 with value 0 in
    // 0..5000000 gives 1.
    NodeConfiguration file = node;
    const std::span<const ConfigEntry> entries = ConfigEntries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!node.values[i]) continue;
        const ValueRange range = entries[i].range;
        const std::int32_t was = *node.values[i];
        file.values[i] =
            was == range.max ? range.min : std::min<std::int64_t>(range.max, was + 1 + static_cast<int>(i));
    }
    return file;
}

TEST(NodeConfigTransfer, ExportReadsEveryEntryAndTheIdentity)
{
    Fixture f;
    const NodeRead read = f.Read();
    ASSERT_TRUE(read.Complete()) << read.failures.front();
    for (std::size_t i = 0; i < read.config.values.size(); ++i)
        EXPECT_EQ(read.config.values[i].has_value(), !ConfigEntries()[i].calibration) << i;
    EXPECT_EQ(read.config.identity.nodeId, kNode);
    EXPECT_EQ(read.config.identity.firmware, "V142-0123");
    // The serial is the one the simulated node reports for node 5.
    EXPECT_EQ(read.config.identity.serial, "S005");
    EXPECT_TRUE(read.config.identity.dacChannels.has_value());
}

TEST(NodeConfigTransfer, ExportThenImportThroughAFileRoundTripsEveryValue)
{
    Fixture f;
    const NodeRead before = f.Read();
    ASSERT_TRUE(before.Complete());
    const NodeConfiguration wanted = ChangedFrom(before.config);
    const ConfigFileRead file = ParseNodeConfiguration(FormatNodeConfiguration(wanted), "all.toml");
    ASSERT_TRUE(file.config.has_value()) << file.errors.front();

    const std::vector<ConfigDifference> differences = ConfigDifferences(before.config, *file.config);
    // That is 241 − 24 = 217 differences, one for each entry the export read.
    EXPECT_EQ(differences.size(), ConfigEntries().size() - 24);  // all but the calibration constants
    // The fourth argument is false here, so no store in EEPROM is asked for; with true, a final
    // write to 0x1010 sub 1 follows.
    const ImportResult result = ApplyConfigDifferences(f.sdo, kNode, differences, false, {});
    for (const EntryOutcome& entry : result.entries)
        EXPECT_EQ(entry.state, EntryOutcome::State::Verified)
            << ConfigEntries()[entry.difference.entry].Name() << " " << entry.reason;
    EXPECT_TRUE(result.Complete());

    const NodeRead after = f.Read();
    ASSERT_TRUE(after.Complete());
    // After the import, a fresh read must hold exactly the file's values, calibration constants
    // included as empty.
    EXPECT_EQ(after.config.values, file.config->values);
    EXPECT_TRUE(ConfigDifferences(after.config, *file.config).empty());
}

TEST(NodeConfigTransfer, AFileDifferingInThreeEntriesWritesAndVerifiesExactlyThose)
{
    Fixture f;
    const NodeRead node = f.Read();
    ASSERT_TRUE(node.Complete());
    NodeConfiguration file = node.config;
    file.values[Entry(ConfigSection::Adc, "mode")] = 1;
    file.values[Entry(ConfigSection::UpperLimit, "ch03")] = -1200;
    file.values[Entry(ConfigSection::Eeprom, "producer-heartbeat-time")] = 1000;
    const std::vector<ConfigDifference> differences = ConfigDifferences(node.config, file);
    ASSERT_EQ(differences.size(), 3u);
    // Drops the frames of the read, so only the import's requests are compared below.
    f.TakeRequests();

    const ImportResult result = ApplyConfigDifferences(f.sdo, kNode, differences, true, {});
    EXPECT_TRUE(result.Complete());
    // Each write is followed by an upload request (0x40) of the same item to read it back, and a
    // last write to 0x1010 sub 1 asks the node to store. The first bytes are SDO command
    // specifiers for 1-byte (0x2F) and 4-byte (0x23) expedited downloads. −1200 travels as its
    // 32-bit two's complement, 0x100000000 − 1200 = 0xFFFFFB50.
    const std::vector<Bytes> expected = {
        test::Request(0x2F, 0x2100, 4, 1),          test::Request(0x40, 0x2100, 4),
        test::Request(0x23, 0x6424, 4, 0xFFFFFB50), test::Request(0x40, 0x6424, 4),
        test::Request(0x22, 0x1017, 0, 1000),       test::Request(0x40, 0x1017, 0),
        test::Request(0x23, 0x1010, 1, 0x65766173),
    };
    EXPECT_EQ(f.TakeRequests(), expected);
    EXPECT_EQ(DescribeImport(kNode, result),
              std::vector<std::string>{"Node 5: 3 of 3 entries written and verified; stored in EEPROM"});
}

TEST(NodeConfigTransfer, CalibrationConstantsAreReadOnlyWhenAskedAndWrittenAfterTheWriteEnable)
{
    Fixture f;
    const NodeRead plain = f.Read();
    EXPECT_FALSE(plain.config.values[Entry(ConfigSection::Calibration, "1V #3")].has_value());
    // The last argument asks for the calibration constants as well.
    const NodeRead node = ReadNodeConfiguration(f.sdo, kNode, {}, {}, nullptr, true);
    ASSERT_TRUE(node.Complete()) << node.failures.front();
    for (const ConfigEntry& entry : ConfigEntries()) {
        if (entry.calibration) {
            // The entry's index is its offset within `ConfigEntries()`.
            EXPECT_TRUE(node.config.values[&entry - ConfigEntries().data()].has_value()) << entry.Name();
        }
    }

    NodeConfiguration file = node.config;
    file.values[Entry(ConfigSection::Calibration, "1V #3")] = -123456;
    f.TakeRequests();
    const ImportResult result =
        ApplyConfigDifferences(f.sdo, kNode, ConfigDifferences(node.config, file), false, {});
    EXPECT_TRUE(result.Complete()) << DescribeImport(kNode, result).front();
    // A single write to 0x2D00 comes before the constant. −123456 is sent as 0x100000000 − 123456
    // = 0xFFFE1DC0 and then read back. No store follows, since the fourth argument was false.
    EXPECT_EQ(f.TakeRequests(), (std::vector<Bytes>{test::Request(0x22, 0x2D00, 0, 0xA5),
                                                    test::Request(0x22, 0x2B03, 3, 0xFFFE1DC0),
                                                    test::Request(0x40, 0x2B03, 3)}));

    NodeConfiguration dropped = file;
    // Returns true when it removed at least one calibration value, so the second call on the same
    // configuration gives false.
    EXPECT_TRUE(DropCalibration(dropped));
    EXPECT_FALSE(DropCalibration(dropped));
    EXPECT_TRUE(ConfigDifferences(node.config, dropped).empty());
}

TEST(NodeConfigTransfer, ANodeThatStopsAnsweringHalfwayLeavesAReportOfWhatWasAndWasNotWritten)
{
    Fixture f;
    const NodeRead node = f.Read();
    ASSERT_TRUE(node.Complete());
    NodeConfiguration file = node.config;
    for (int channel : {1, 2, 3, 4})
        file.values[Entry(ConfigSection::Delta, "ch0" + std::to_string(channel))] = 777;
    // Delta channels sit at 0x6426 with sub-index = channel + 1, so sub 3 is ch02.
    f.port.server->LeaveUnanswered(0x6426, 3);  // channel 2
    f.TakeRequests();

    const ImportResult result =
        ApplyConfigDifferences(f.sdo, kNode, ConfigDifferences(node.config, file), true, {});
    EXPECT_FALSE(result.Complete());
    EXPECT_EQ(result.Count(EntryOutcome::State::Verified), 1);
    EXPECT_EQ(result.Count(EntryOutcome::State::Failed), 1);
    EXPECT_EQ(result.Count(EntryOutcome::State::NotAttempted), 2);
    // With an entry failed, no store was attempted, so `saved` stays empty instead of false.
    EXPECT_EQ(result.saved, std::nullopt);
    EXPECT_EQ(
        DescribeImport(kNode, result),
        (std::vector<std::string>{
            "Node 5: delta.ch02 not written: no answer within 50 ms",
            "Node 5: not written: delta.ch03, delta.ch04",
            "Node 5: 1 of 4 entries written and verified, 1 failed, 2 not attempted; not stored in EEPROM"}));
    // Nothing after the entry that got no answer, and no store.
    const std::vector<Bytes> sent = f.TakeRequests();
    // The three frames are ch01's write and read-back, then ch02's write, which got no answer.
    // Nothing for ch03 or ch04 was sent.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent.back(), test::Request(0x22, 0x6426, 3, 777));
}

TEST(NodeConfigTransfer, AnEntryTheNodeRefusesFailsAloneAndTheRestGoOn)
{
    sim::TovaFaults faults;
    // Lower limits are at 0x6425, so sub 1 is ch00. The node answers any access to it with this
    // abort code.
    faults.abortOn[{0x6425, 1}] = 0x06090030;
    Fixture f(faults);
    NodeConfiguration file = NodeConfiguration::Empty();
    file.values[Entry(ConfigSection::LowerLimit, "ch00")] = -5;
    file.values[Entry(ConfigSection::LowerLimit, "ch01")] = -6;
    // Reading the refused entry fails: the import would write nothing.
    const NodeRead read = f.Read(&file);
    EXPECT_FALSE(read.Complete());
    ASSERT_EQ(read.failures.size(), 1u);
    EXPECT_EQ(read.failures[0],
              "lower-limit.ch00: the node aborted the transfer: 0x06090030: invalid value for parameter");
    // The read goes on past the refused entry and still fills ch01.
    EXPECT_EQ(read.config.values[Entry(ConfigSection::LowerLimit, "ch01")].has_value(), true);

    const std::vector<ConfigDifference> differences = {{Entry(ConfigSection::LowerLimit, "ch00"), 0, -5},
                                                       {Entry(ConfigSection::LowerLimit, "ch01"), 0, -6}};
    // Unlike silence, a refusal fails only ch00, and ch01 is still written and verified.
    const ImportResult result = ApplyConfigDifferences(f.sdo, kNode, differences, false, {});
    EXPECT_EQ(result.entries[0].state, EntryOutcome::State::Failed);
    EXPECT_EQ(result.entries[1].state, EntryOutcome::State::Verified);
}

// An ADC list the node refuses or leaves unanswered fails with the node's own reason (its abort
// code), as every other entry does: a refusal fails that entry alone, silence ends the run. A
// store in EEPROM that fails says "not stored" and why.
TEST(NodeConfigTransfer, AFailedAdcWriteOrStoreSaysWhyWithTheAbortCode)
{
    const std::string cannotStore =
        "the node aborted the transfer: 0x08000020: data cannot be transferred or stored to the application";
    struct Row {
        const char* what;
        std::optional<std::pair<std::uint16_t, std::uint8_t>> refused;
        std::optional<std::pair<std::uint16_t, std::uint8_t>> unanswered;
        std::vector<EntryOutcome::State> states;
        std::optional<std::uint32_t> abortCode;  // of the range entry
        std::optional<bool> saved;
        std::optional<std::uint32_t> saveAbortCode;
        std::vector<std::string> lines;
    };
    using State = EntryOutcome::State;
    // The ADC range is 0x2100 sub 3 and the mode is sub 4. While any entry failed, `saved` stays
    // empty. A refused or unanswered store gives false, with the abort code only when the node
    // sent one.
    const Row rows[] = {
        {"range refused",
         std::pair<std::uint16_t, std::uint8_t>{0x2100, 3},
         std::nullopt,
         {State::Failed, State::Verified},
         0x08000020,
         std::nullopt,
         std::nullopt,
         {"Node 5: adc.range not written: " + cannotStore,
          "Node 5: 1 of 2 entries written and verified, 1 failed; not stored in EEPROM"}},
        {"range unanswered",
         std::nullopt,
         std::pair<std::uint16_t, std::uint8_t>{0x2100, 3},
         {State::Failed, State::NotAttempted},
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {"Node 5: adc.range not written: no answer within 50 ms", "Node 5: not written: adc.mode",
          "Node 5: 0 of 2 entries written and verified, 1 failed, 1 not attempted; not stored in EEPROM"}},
        {"store refused",
         std::pair<std::uint16_t, std::uint8_t>{0x1010, 1},
         std::nullopt,
         {State::Verified, State::Verified},
         std::nullopt,
         false,
         0x08000020,
         {"Node 5: 2 of 2 entries written and verified; not stored in EEPROM: " + cannotStore}},
        {"store unanswered",
         std::nullopt,
         std::pair<std::uint16_t, std::uint8_t>{0x1010, 1},
         {State::Verified, State::Verified},
         std::nullopt,
         false,
         std::nullopt,
         {"Node 5: 2 of 2 entries written and verified; not stored in EEPROM: no answer within 50 ms"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sim::TovaFaults faults;
        // The refusal uses abort code 0x08000020, whose text is in `cannotStore`.
        if (row.refused) faults.abortOn[*row.refused] = 0x08000020;
        Fixture f(faults);
        if (row.unanswered) f.port.server->LeaveUnanswered(row.unanswered->first, row.unanswered->second);
        // The ADC range is written first, from 4 to 2, then the mode from 0 to 1.
        const std::vector<ConfigDifference> differences = {{Entry(ConfigSection::Adc, "range"), 4, 2},
                                                           {Entry(ConfigSection::Adc, "mode"), 0, 1}};
        const ImportResult result = ApplyConfigDifferences(f.sdo, kNode, differences, true, {});
        ASSERT_EQ(result.entries.size(), 2u);
        EXPECT_EQ(result.entries[0].state, row.states[0]);
        EXPECT_EQ(result.entries[1].state, row.states[1]);
        EXPECT_EQ(result.entries[0].abortCode, row.abortCode);
        EXPECT_EQ(result.entries[1].abortCode, std::nullopt);
        EXPECT_EQ(result.saved, row.saved);
        EXPECT_EQ(result.saveAbortCode, row.saveAbortCode);
        EXPECT_EQ(DescribeImport(kNode, result), row.lines);
    }
}

TEST(NodeConfigTransfer, ReadingStopsWhereTheNodeStopsAnswering)
{
    Fixture f;
    // Sub 11 of 0x6426 is delta ch10.
    f.port.server->LeaveUnanswered(0x6426, 11);  // delta channel 10
    const NodeRead read = f.Read();
    EXPECT_EQ(read.failures,
              (std::vector<std::string>{"delta.ch10: no answer within 50 ms",
                                        "the node stopped answering; the entries after it were not read"}));
    // The last request sent is the unanswered upload; no entry after it was asked for.
    EXPECT_EQ(f.TakeRequests().back(), test::Request(0x40, 0x6426, 11));
}

TEST(NodeConfigTransfer, AStopEndsTheImportWithoutFurtherFrames)
{
    Fixture f;
    std::stop_source stop;
    std::vector<ConfigDifference> differences;
    for (int channel = 0; channel < 5; ++channel)
        differences.push_back({Entry(ConfigSection::Delta, "ch0" + std::to_string(channel)), 0, 9});
    const ImportResult result = ApplyConfigDifferences(f.sdo, kNode, differences, true, stop.get_token(),
                                                       [&](const std::string& stage, int done, int) {
                                                           if (stage == "Writing" && done == 3)
                                                               stop.request_stop();
                                                       });
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.Count(EntryOutcome::State::Verified), 2);
    EXPECT_EQ(f.TakeRequests().size(), 4u);
}

// A stop while an entry's write is on the bus: the entry is never reported as not written. The
// gentle stop lets it finish (written and read back) and sends nothing after it; the stop at once
// leaves it unconfirmed, whether or not the node's answer came.
TEST(NodeConfigTransfer, AStopDuringAWriteReportsThatEntryAsItStands)
{
    struct Row {
        const char* name;
        bool atOnce;
        bool answered;
        EntryOutcome::State second;
        // The gentle stop sends ch01's write and read-back, and ch02's write and read-back: 4
        // frames. A stop at once leaves out ch02's read-back: 3 frames.
        std::size_t requests;  // to the node, from the first write on
        std::string line;
    };
    const Row rows[] = {
        {"gentle", false, true, EntryOutcome::State::Verified, 4u,
         "Node 5: 2 of 4 entries written and verified, 2 not attempted; cancelled"},
        {"at once, answered", true, true, EntryOutcome::State::Unconfirmed, 3u,
         "Node 5: delta.ch02 written, but not confirmed: stopped before it was read back"},
        {"at once, unanswered", true, false, EntryOutcome::State::Unconfirmed, 3u,
         "Node 5: delta.ch02 sent, but not confirmed: stopped before the node answered"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        std::vector<ConfigDifference> differences;
        for (int channel = 1; channel <= 4; ++channel)
            differences.push_back({Entry(ConfigSection::Delta, "ch0" + std::to_string(channel)), 0, 777});
        if (!row.answered) f.port.server->LeaveUnanswered(0x6426, 3);
        // `now` stops at once, even in the middle of an entry. `between` lets the entry under way
        // finish and stops before the next one.
        std::stop_source now;
        std::stop_source between;
        // Called for every frame the port sends. The stop is requested the moment ch02's write
        // request leaves, so it lands while that write is on the bus.
        f.port.server->OnWrite([&](const sim::SimFrame& frame) {
            // The download request of delta.ch02 (0x6426 sub 3).
            if (frame.cobId == 0x600 + kNode && frame.data == test::Request(0x22, 0x6426, 3, 777))
                (row.atOnce ? now : between).request_stop();
        });
        f.TakeRequests();
        const ImportResult result =
            ApplyConfigDifferences(f.sdo, kNode, differences, true, now.get_token(), {}, between.get_token());
        EXPECT_TRUE(result.cancelled);
        EXPECT_FALSE(result.Complete());
        EXPECT_EQ(result.entries[0].state, EntryOutcome::State::Verified);
        EXPECT_EQ(result.entries[1].state, row.second);
        EXPECT_EQ(result.entries[2].state, EntryOutcome::State::NotAttempted);
        EXPECT_EQ(result.entries[3].state, EntryOutcome::State::NotAttempted);
        // No store request was sent after the stop.
        EXPECT_FALSE(result.saveSent);
        EXPECT_EQ(f.TakeRequests().size(), row.requests);
        const std::vector<std::string> lines = DescribeImport(kNode, result);
        EXPECT_NE(std::find(lines.begin(), lines.end(), row.line), lines.end())
            << ::testing::PrintToString(lines);
    }
    // The summary counts the three states apart.
    ImportResult mixed;
    mixed.cancelled = true;
    // Built by hand with no transfer, to check the summary's count of each state apart.
    mixed.entries = {
        {{}, EntryOutcome::State::Verified, {}},
        {{}, EntryOutcome::State::Unconfirmed, "sent, but not confirmed: stopped before the node answered"},
        {{}, EntryOutcome::State::NotAttempted, {}}};
    EXPECT_EQ(
        DescribeImport(kNode, mixed).back(),
        "Node 5: 1 of 3 entries written and verified, 1 sent but not confirmed, 1 not attempted; cancelled");
}

TEST(NodeConfigTransfer, AMissingNodeEndsTheReadAfterItsFirstTimeOut)
{
    Fixture f;
    // No simulated node has ID 20, so its requests go to 0x600 + 20 = 0x614 and are never
    // answered.
    const NodeRead read = ReadNodeConfiguration(f.sdo, 20, {}, {}, nullptr);
    EXPECT_FALSE(read.Complete());
    EXPECT_EQ(read.failures, (std::vector<std::string>{"node 20 does not answer"}));
    std::size_t requests = 0;
    // Counts the requests to 0x614: the read gives up after the first time-out instead of trying
    // every entry.
    for (const sim::SimFrame& frame : f.port.server->Writes()) requests += frame.cobId == 0x614 ? 1 : 0;
    EXPECT_EQ(requests, 1u) << "one request, one time-out";
}

// Two simulated nodes with ID 5: every request is answered twice.
TEST(NodeConfigTransfer, TwoDevicesWithOneNodeIdStopExportAndImportWithTheReason)
{
    // Two simulated devices, both with node ID 5, so each request gets two answers.
    test::InlineTovaPort twins({Fixture::Config({}), Fixture::Config({})});
    SdoClient sdo(twins.port, 50ms);
    const std::string reason = "node 5 answered twice: two devices may share node ID 5";
    const NodeRead read = ReadNodeConfiguration(sdo, kNode, {}, {}, nullptr);
    EXPECT_FALSE(read.Complete());
    EXPECT_EQ(read.failures, (std::vector<std::string>{reason}));

    const std::vector<ConfigDifference> differences = {{Entry(ConfigSection::Delta, "ch00"), 0, 9},
                                                       {Entry(ConfigSection::Delta, "ch01"), 0, 9}};
    // The doubled answer fails the first entry with the shared-ID reason, and the import stops
    // there: the second entry is not attempted.
    const ImportResult result = ApplyConfigDifferences(sdo, kNode, differences, false, {});
    EXPECT_EQ(result.entries[0].state, EntryOutcome::State::Failed);
    EXPECT_EQ(result.entries[0].reason, "not written: " + reason);
    EXPECT_EQ(result.entries[1].state, EntryOutcome::State::NotAttempted);
}

}  // namespace
}  // namespace orvane

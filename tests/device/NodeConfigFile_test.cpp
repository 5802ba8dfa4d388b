// The node configuration file: what it writes reads back the same, and every fault of a file is
// named with its line while the file yields no configuration at all.
#include "device/NodeConfigFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "device/NodeConfigEntries.h"
#include "device/TomlShapeCheck.h"
#include "support/FileSizeCap.h"
#include "support/TempFolder.h"

namespace orvane {
namespace {

// Looks up an entry's index by section and key. A key that is not found fails the calling test,
// but 0 is returned so that indexing `values` or `ConfigEntries()` with the result stays in range.
std::size_t Entry(ConfigSection section, std::string_view key)
{
    const std::optional<std::size_t> entry = FindConfigEntry(section, key);
    EXPECT_TRUE(entry.has_value()) << key;
    return entry.value_or(0);
}

// Every entry at an edge of its range, so that a sign or a byte too few shows.
NodeConfiguration EdgeConfiguration()
{
    // Fills every entry, the even indexes with their maximum and the odd ones with their minimum.
    // A value formatted or parsed with a wrong sign or too few bytes then no longer compares equal
    // after the round trip.
    NodeConfiguration config = NodeConfiguration::Empty();
    const std::span<const ConfigEntry> entries = ConfigEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        config.values[i] = i % 2 == 0 ? entries[i].range.max : entries[i].range.min;
    // The identity carries a node ID, firmware and serial texts, a DAC channel count, and a read
    // time with non-zero hours, minutes and seconds, so the time's formatting is checked down to
    // the second.
    config.identity = {5, "V142-0123", "A7K2", 4,
                       std::chrono::sys_days{std::chrono::year{2026} / 12 / 13} + std::chrono::hours{8} +
                           std::chrono::minutes{20} + std::chrono::seconds{7}};
    return config;
}

TEST(NodeConfigEntries, HoldEveryWritableItemOfTheWindowsOnce)
{
    const std::span<const ConfigEntry> entries = ConfigEntries();
    // 4 + 64 + 128 + 21 + 24 = 241 entries in all. The last 24 are the calibration constants: six
    // columns of four each, which is why "1V #5" is an unknown key further below.
    EXPECT_EQ(entries.size(), 4u + 64u + 128u + 21u + 24u);
    std::set<std::pair<int, int>> seen;
    for (const ConfigEntry& entry : entries) {
        // `std::set::insert` returns false in `.second` when the (index, sub-index) pair is
        // already present, so two entries that share one object-dictionary item fail here.
        EXPECT_TRUE(seen.insert({entry.item.index, entry.item.subIndex}).second) << entry.Name();
        EXPECT_FALSE(entry.item.readOnly) << entry.Name();
        // The `calibration` flag must agree with the section in both directions: set for every
        // Calibration entry and for no other.
        EXPECT_EQ(entry.calibration, entry.section == ConfigSection::Calibration) << entry.Name();
    }
    // Calibration entries follow the column order 25mV, 55mV, 100mV, 1V, 2.5V, 5V.
    const ConfigEntry& constant = entries[Entry(ConfigSection::Calibration, "2.5V #3")];
    // 2.5V is the fifth column, so its index is 0x2B00 + 4, and constant #3 sits at sub-index 3.
    EXPECT_EQ(constant.item.index, 0x2B04);
    EXPECT_EQ(constant.item.subIndex, 3);
    EXPECT_EQ(entries[Entry(ConfigSection::Calibration, "100mV #1")].item.index, 0x2B02);
    const ConfigEntry& upper = entries[Entry(ConfigSection::UpperLimit, "ch63")];
    EXPECT_EQ(upper.item.index, 0x6424);
    // Channels count from 0 and sub-indexes from 1, so ch63 is sub-index 64.
    EXPECT_EQ(upper.item.subIndex, 64);
    EXPECT_EQ(upper.range.min, -5000000);
    EXPECT_EQ(entries[Entry(ConfigSection::Adc, "channels")].range.max, 64);
    EXPECT_EQ(entries[Entry(ConfigSection::Eeprom, "producer-heartbeat-time")].range.max, 65535);
    EXPECT_EQ(entries[Entry(ConfigSection::Eeprom, "dac-type-max525")].range.max, 1);
}

TEST(NodeConfigFile, WhatItWritesReadsBackTheSame)
{
    const NodeConfiguration config = EdgeConfiguration();
    const std::string text = FormatNodeConfiguration(config);
    const ConfigFileRead read = ParseNodeConfiguration(text, "node5.toml");
    // `errors` must be empty and `config` set. The first error is printed only to explain a failed
    // assertion.
    ASSERT_TRUE(read.errors.empty()) << read.errors.front();
    ASSERT_TRUE(read.config.has_value());
    EXPECT_EQ(*read.config, config);
    // The read time is written as a TOML offset date-time in UTC, with a trailing Z.
    EXPECT_NE(text.find("read-at = 2026-12-13T08:20:07Z"), std::string::npos) << text;
    // The first entry to get its minimum is a limit. The negative number shows that the sign
    // survives formatting.
    EXPECT_NE(text.find("ch00 = -5000000"), std::string::npos) << text;
    // Keys such as "2.5V #4" hold a dot and a blank, which a TOML bare key may not contain, so
    // they are written as quoted (literal) keys.
    EXPECT_NE(text.find("'2.5V #4' = "), std::string::npos) << text;

    // A text beyond ASCII is written escaped and reads back the same.
    NodeConfiguration accented = config;
    // Bytes beyond ASCII and a newline must be escaped in a TOML basic string. The parse must turn
    // them back into exactly these bytes.
    accented.identity.firmware = "V\xC3\xA9-\xC2\xB5\nline";
    const ConfigFileRead again = ParseNodeConfiguration(FormatNodeConfiguration(accented), "node5.toml");
    ASSERT_TRUE(again.errors.empty()) << again.errors.front();
    EXPECT_EQ(again.config->identity.firmware, accented.identity.firmware);
}

// Each test gets its own temporary folder: `Path` names a file in it, `Write` and `Read` fill and
// read a file, and `dir_` is the folder itself.
class NodeConfigFileOnDisk : public test::TempFolderTest {};

TEST_F(NodeConfigFileOnDisk, SavedFileLoadsBackAndAFileThatIsNoneIsRefused)
{
    const std::string path = Path("node.toml");
    ASSERT_EQ(SaveNodeConfiguration(path, EdgeConfiguration()), std::nullopt);
    const ConfigFileRead read = LoadNodeConfiguration(path);
    ASSERT_TRUE(read.config.has_value());
    EXPECT_EQ(*read.config, EdgeConfiguration());
    // `Path("")` names the temporary folder itself, which is not a configuration file.
    EXPECT_FALSE(LoadNodeConfiguration(Path("")).config.has_value());
    // A failed save returns its error text, while a successful one returns `std::nullopt`.
    EXPECT_TRUE(SaveNodeConfiguration(Path("missing/node.toml"), EdgeConfiguration()).has_value());
}

// A file that cannot be read says so with the system's reason: a disk fault is not an empty file
// ("'format-version' is missing").
TEST_F(NodeConfigFileOnDisk, ReadFaultsAreReportedAsReadFaults)
{
    // A FIFO exists on disk but is not a regular file. Opening it for reading could block until a
    // writer appears, so the loader must refuse it by its type.
    ASSERT_EQ(::mkfifo(Path("fifo.toml").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::string error;
    };
    // Each expected error is the path, then "could not be read:", then either the system's message
    // or a type check's message. A single error is reported and no configuration is given.
    const Case cases[] = {
        {Path("missing.toml"), Path("missing.toml") + ": could not be read: No such file or directory"},
        {Path(""), Path("") + ": could not be read: a folder, not a regular file"},
        {Path("fifo.toml"), Path("fifo.toml") + ": could not be read: not a regular file"},
        {"/proc/self/mem", "/proc/self/mem: could not be read: Input/output error"},
    };
    for (const Case& c : cases) {
        const ConfigFileRead read = LoadNodeConfiguration(c.path);
        EXPECT_FALSE(read.config.has_value()) << c.path;
        EXPECT_EQ(read.errors, std::vector<std::string>{c.error});
    }
}

// An export that fails leaves the old file byte for byte and says why, in the system's words.
TEST_F(NodeConfigFileOnDisk, AFailedSaveLeavesTheOldFileAndSaysWhy)
{
    const std::string path = Path("node.toml");
    const std::string old = FormatNodeConfiguration(NodeConfiguration::Empty());
    Write(path, old);
    {
        // Caps the process's file size at 10 bytes beyond the old file. Writing the longer edge
        // configuration then fails with EFBIG, "File too large". The cap is lifted when the block
        // ends, before the old file is read back.
        const test::FileSizeCap cap(old.size() + 10);
        ASSERT_TRUE(cap.Ok());
        EXPECT_EQ(SaveNodeConfiguration(path, EdgeConfiguration()),
                  path + ": could not be written: File too large");
    }
    EXPECT_EQ(Read(path), old);
    // A count of one means the folder holds only `node.toml`, so no partial or temporary file is
    // left behind by the failed save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()),
              1)
        << "nothing left beside it";

    // Neither a FIFO (whose open would wait for a reader for ever) nor a folder is written to.
    ASSERT_EQ(::mkfifo(Path("fifo.toml").c_str(), 0600), 0);
    // Saving shows the same refusals as loading, with "opened for writing" in place of "read".
    EXPECT_EQ(SaveNodeConfiguration(Path("fifo.toml"), EdgeConfiguration()),
              Path("fifo.toml") + ": could not be opened for writing: not a regular file");
    EXPECT_EQ(SaveNodeConfiguration(Path(""), EdgeConfiguration()),
              Path("") + ": could not be opened for writing: a folder, not a regular file");
    EXPECT_EQ(SaveNodeConfiguration(Path("missing/node.toml"), EdgeConfiguration()),
              Path("missing/node.toml") + ": could not be opened for writing: No such file or directory");
}

TEST(NodeConfigFile, EntriesLeftOutAreNotHeld)
{
    // Only two entries are given. Every other value must stay empty rather than be filled with a
    // default.
    const ConfigFileRead read =
        ParseNodeConfiguration("format-version = 1\n[delta]\nch05 = 1200\n[adc]\nmode = 1\n", "part.toml");
    ASSERT_TRUE(read.config.has_value());
    int held = 0;
    // Counts the values present: the two given entries, and no others.
    for (const auto& value : read.config->values) held += value.has_value() ? 1 : 0;
    EXPECT_EQ(held, 2);
    EXPECT_EQ(read.config->values[Entry(ConfigSection::Delta, "ch05")], 1200);
    EXPECT_EQ(read.config->values[Entry(ConfigSection::Adc, "mode")], 1);
}

// Concatenates `part` `times` times; a `times` of 0 or less gives an empty string.
std::string Repeated(std::string_view part, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

// "a.a.a" with parts parts.
std::string DeepKey(int parts)
{
    // For example, `DeepKey(3)` repeats "a." twice and adds "a", giving "a.a.a".
    return Repeated("a.", parts - 1) + "a";
}

struct FaultCase {
    const char* what;
    std::string text;
    std::string error;
};

TEST(NodeConfigFile, EveryFaultIsNamedWithFileAndLineAndNothingIsRead)
{
    const std::string head = "format-version = 1\n";
    // Each `error` is a prefix of the expected message. Cases that end at "bad.toml:3:" fix only
    // the file and line and leave the wording to the TOML parser.
    const FaultCase cases[] = {
        {"syntax error", head + "[delta]\nch00 = = 3\n", "bad.toml:3:"},
        {"unknown key", head + "[delta]\nch00 = 1\nch64 = 2\n", "bad.toml:4: unknown key 'delta.ch64'"},
        {"unknown section", head + "\n[deltas]\nch00 = 1\n", "bad.toml:3: unknown section 'deltas'"},
        {"delta above range", head + "[delta]\nch07 = 5000001\n",
         "bad.toml:3: 'delta.ch07' = 5000001 is outside 0..5000000"},
        {"negative delta", head + "[delta]\nch07 = -1\n",
         "bad.toml:3: 'delta.ch07' = -1 is outside 0..5000000"},
        {"limit below range", head + "[lower-limit]\nch01 = -5000001\n",
         "bad.toml:3: 'lower-limit.ch01' = -5000001 is outside -5000000..5000000"},
        {"8-bit item above 255", head + "[eeprom]\nlifetime-factor = 300\n",
         "bad.toml:3: 'eeprom.lifetime-factor' = 300 is outside 0..255"},
        {"check box 2", head + "[eeprom]\ndac-type-max525 = 2\n",
         "bad.toml:3: 'eeprom.dac-type-max525' = 2 is outside 0..1"},
        {"ADC range code 6", head + "[adc]\nrange = 6\n", "bad.toml:3: 'adc.range' = 6 is outside 0..5"},
        {"number as text", head + "[delta]\nch00 = \"12\"\n",
         "bad.toml:3: 'delta.ch00' must be a whole number in 0..5000000"},
        {"fraction", head + "[delta]\nch00 = 1.5\n", "bad.toml:3: 'delta.ch00' must be a whole number"},
        {"beyond 64 bits", head + "[delta]\nch00 = 99999999999999999999\n", "bad.toml:3:"},
        {"read-only entry", head + "[eeprom]\ndac-channels = 4\n",
         "bad.toml:3: unknown key 'eeprom.dac-channels'"},
        {"value as section", head + "delta = 5\n", "bad.toml:2: 'delta' must be a section"},
        {"time without offset", head + "[node]\nread-at = 2026-12-13T08:20:00\n",
         "bad.toml:3: 'node.read-at'"},
        {"missing version", "[delta]\nch00 = 1\n", "bad.toml: 'format-version' is missing"},
        {"other version", "format-version = 2\n", "bad.toml:1: 'format-version' must be 1"},
        {"duplicate key", head + "[delta]\nch00 = 1\nch00 = 2\n", "bad.toml:4:"},
        {"constant beyond 32 bits", head + "[calibration]\n\"1V #2\" = 2147483648\n",
         "bad.toml:3: 'calibration.1V #2' = 2147483648 is outside -2147483648..2147483647"},
        {"unknown constant", head + "[calibration]\n\"1V #5\" = 1\n",
         "bad.toml:3: unknown key 'calibration.1V #5'"},
        // Shapes that would run the TOML parser out of stack are refused before it sees them.
        {"key of 30000 dotted parts", head + "[delta]\n" + DeepKey(30000) + " = 1\n",
         "bad.toml:3: a key of more than 16 dotted parts"},
        {"table header of 30000 parts", head + "\n[" + DeepKey(30000) + "]\n",
         "bad.toml:3: a key of more than 16 dotted parts"},
        {"quoted key parts with blanks", head + "[delta]\n" + Repeated("\"a\" . ", 20) + "a = 1\n",
         "bad.toml:3: a key of more than 16 dotted parts"},
        {"arrays nested 30000 deep over many lines", head + "x = " + Repeated("[\n", 30000),
         "bad.toml:18: tables or arrays nested more than 16 deep"},
        {"inline tables nested 30000 deep", head + "x = " + Repeated("{a=", 30000),
         "bad.toml:2: tables or arrays nested more than 16 deep"},
        {"a line of 5000 bytes", head + "# " + std::string(5000, 'c') + "\n",
         "bad.toml:2: a line longer than 4096 bytes"},
        {"more than 10000 lines", head + Repeated("\n", 10000) + "[delta]\n",
         "bad.toml:10001: more than 10000 lines"},
        {"a character beyond ASCII in a key", head + "[adc]\nra\xCA\x9Ege = 1\n",
         "bad.toml:3: a character that is not ASCII outside a comment line"},
        {"a character beyond ASCII after a value", head + "[adc]\nrange = 1 \xC3\xA9\n",
         "bad.toml:3: a character that is not ASCII outside a comment line"},
        {"a character beyond ASCII on a comment line of a text with multi-line strings",
         head + "x = '''\n'''\n# \xC2\xB5V\n",
         "bad.toml:4: a character that is not ASCII in a text with multi-line strings"},
        {"a date and a time joined by t and a sign", "fo= 2026-12-13t+08:20:1000\n", "bad.toml:1:"},
    };
    // Each faulty text must give no configuration and exactly one error. `rfind(prefix, 0) == 0`
    // tests that the error begins with the expected text.
    for (const FaultCase& c : cases) {
        const ConfigFileRead read = ParseNodeConfiguration(c.text, "bad.toml");
        EXPECT_FALSE(read.config.has_value()) << c.what;
        ASSERT_EQ(read.errors.size(), 1u) << c.what;
        EXPECT_EQ(read.errors[0].rfind(c.error, 0), 0u) << c.what << ": " << read.errors[0];
    }
}

// Within the limits the parser decides: brackets and dots inside strings and comments do not count,
// and a file of the deepest shape allowed is read.
TEST(NodeConfigFile, ShapesWithinTheLimitsReachTheParser)
{
    // `kMaxTomlNesting` opening brackets followed by as many closing ones, the deepest array
    // allowed.
    const std::string deepest = Repeated("[", kMaxTomlNesting) + Repeated("]", kMaxTomlNesting);
    const std::pair<std::string, std::optional<TomlShapeFault>> texts[] = {
        {"[node]\nfirmware = \"" + Repeated("[{.", 100) + "\"\n", std::nullopt},
        {"# " + Repeated("[a.", 100) + "\n", std::nullopt},
        {"x = '''\n" + Repeated("[[[[a.a.a.a\n", 50) + "'''\n", std::nullopt},
        {"x = \"\"\"\\\"\"\"" + Repeated("[", 20) + "\"\"\"\n", std::nullopt},
        {"x = " + deepest + "\n", std::nullopt},
        {"x = \"\"\"a\"\"\"\"\n" + Repeated("[", 20),
         TomlShapeFault{2, "tables or arrays nested more than 16 deep"}},
        {DeepKey(kMaxTomlKeyParts) + " = 1.5\n", std::nullopt},
        {Repeated("\n", kMaxTomlLines - 1) + "x = 1\n", std::nullopt},
        {"x = 1\n" + std::string(kMaxTomlLineBytes, '#'), std::nullopt},
    };
    // The shape check alone is run here. A refusal must match both in its line and in its text.
    for (const auto& [text, fault] : texts) {
        const std::optional<TomlShapeFault> found = CheckTomlShape(text);
        EXPECT_EQ(found.has_value(), fault.has_value()) << text.substr(0, 80);
        if (found && fault) {
            EXPECT_EQ(found->line, fault->line) << text.substr(0, 80);
            EXPECT_EQ(found->text, fault->text) << text.substr(0, 80);
        }
    }
}

TEST(NodeConfigFile, AllFaultsOfAFileAreListed)
{
    const ConfigFileRead read = ParseNodeConfiguration(
        "format-version = 1\n[delta]\nch00 = -4\nch99 = 1\n[eeprom]\ncolour = 3\n", "f.toml");
    EXPECT_FALSE(read.config.has_value());
    ASSERT_EQ(read.errors.size(), 3u);
    EXPECT_EQ(read.errors[0].rfind("f.toml:3:", 0), 0u);
    EXPECT_EQ(read.errors[1].rfind("f.toml:4:", 0), 0u);
    EXPECT_EQ(read.errors[2].rfind("f.toml:6:", 0), 0u);
}

}  // namespace
}  // namespace orvane

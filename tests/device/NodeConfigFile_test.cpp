// The node configuration file: what it writes reads back the same, and every fault of a file is
// named with its line while the file yields no configuration at all.
#include "device/NodeConfigFile.h"

#include <gtest/gtest.h>

#include <set>

#include "device/NodeConfigEntries.h"
#include "support/TempFolder.h"

namespace orvane {
namespace {

std::size_t Entry(ConfigSection section, std::string_view key)
{
    const std::optional<std::size_t> entry = FindConfigEntry(section, key);
    EXPECT_TRUE(entry.has_value()) << key;
    return entry.value_or(0);
}

// Every entry at an edge of its range, so that a sign or a byte too few shows.
NodeConfiguration EdgeConfiguration()
{
    NodeConfiguration config = NodeConfiguration::Empty();
    const std::span<const ConfigEntry> entries = ConfigEntries();
    for (std::size_t i = 0; i < entries.size(); ++i)
        config.values[i] = i % 2 == 0 ? entries[i].range.max : entries[i].range.min;
    config.identity = {5, "V142-0123", "A7K2", 4,
                       std::chrono::sys_days{std::chrono::year{2026} / 12 / 13} + std::chrono::hours{8} +
                           std::chrono::minutes{20} + std::chrono::seconds{7}};
    return config;
}

TEST(NodeConfigEntries, HoldEveryWritableItemOfTheWindowsOnce)
{
    const std::span<const ConfigEntry> entries = ConfigEntries();
    EXPECT_EQ(entries.size(), 4u + 64u + 128u + 21u + 24u);
    std::set<std::pair<int, int>> seen;
    for (const ConfigEntry& entry : entries) {
        EXPECT_TRUE(seen.insert({entry.item.index, entry.item.subIndex}).second) << entry.Name();
        EXPECT_FALSE(entry.item.readOnly) << entry.Name();
        EXPECT_EQ(entry.calibration, entry.section == ConfigSection::Calibration) << entry.Name();
    }
    // Calibration entries follow the column order 25mV, 55mV, 100mV, 1V, 2.5V, 5V.
    const ConfigEntry& constant = entries[Entry(ConfigSection::Calibration, "2.5V #3")];
    EXPECT_EQ(constant.item.index, 0x2B04);
    EXPECT_EQ(constant.item.subIndex, 3);
    EXPECT_EQ(entries[Entry(ConfigSection::Calibration, "100mV #1")].item.index, 0x2B02);
    const ConfigEntry& upper = entries[Entry(ConfigSection::UpperLimit, "ch63")];
    EXPECT_EQ(upper.item.index, 0x6424);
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
    ASSERT_TRUE(read.errors.empty()) << read.errors.front();
    ASSERT_TRUE(read.config.has_value());
    EXPECT_EQ(*read.config, config);
    EXPECT_NE(text.find("read-at = 2026-12-13T08:20:07Z"), std::string::npos) << text;
    EXPECT_NE(text.find("ch00 = -5000000"), std::string::npos) << text;
    EXPECT_NE(text.find("'2.5V #4' = "), std::string::npos) << text;
}

class NodeConfigFileOnDisk : public test::TempFolderTest {};

TEST_F(NodeConfigFileOnDisk, SavedFileLoadsBackAndAFileThatIsNoneIsRefused)
{
    const std::string path = Path("node.toml");
    ASSERT_EQ(SaveNodeConfiguration(path, EdgeConfiguration()), std::nullopt);
    const ConfigFileRead read = LoadNodeConfiguration(path);
    ASSERT_TRUE(read.config.has_value());
    EXPECT_EQ(*read.config, EdgeConfiguration());
    EXPECT_FALSE(LoadNodeConfiguration(Path("")).config.has_value());
    EXPECT_TRUE(SaveNodeConfiguration(Path("missing/node.toml"), EdgeConfiguration()).has_value());
}

TEST(NodeConfigFile, EntriesLeftOutAreNotHeld)
{
    const ConfigFileRead read =
        ParseNodeConfiguration("format-version = 1\n[delta]\nch05 = 1200\n[adc]\nmode = 1\n", "part.toml");
    ASSERT_TRUE(read.config.has_value());
    int held = 0;
    for (const auto& value : read.config->values) held += value.has_value() ? 1 : 0;
    EXPECT_EQ(held, 2);
    EXPECT_EQ(read.config->values[Entry(ConfigSection::Delta, "ch05")], 1200);
    EXPECT_EQ(read.config->values[Entry(ConfigSection::Adc, "mode")], 1);
}

struct FaultCase {
    const char* what;
    std::string text;
    std::string error;
};

TEST(NodeConfigFile, EveryFaultIsNamedWithFileAndLineAndNothingIsRead)
{
    const std::string head = "format-version = 1\n";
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
    };
    for (const FaultCase& c : cases) {
        const ConfigFileRead read = ParseNodeConfiguration(c.text, "bad.toml");
        EXPECT_FALSE(read.config.has_value()) << c.what;
        ASSERT_EQ(read.errors.size(), 1u) << c.what;
        EXPECT_EQ(read.errors[0].rfind(c.error, 0), 0u) << c.what << ": " << read.errors[0];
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

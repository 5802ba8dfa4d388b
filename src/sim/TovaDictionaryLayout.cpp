/*
 * Builds the object dictionary of a simulated TOVA node as a flat list of TovaEntry in a fixed
 * order. The communication entries come first, shaped by the config's node ID, firmware version
 * and serial number, then the ADC and settings entries, and three channel arrays in microvolts.
 * Per-range calibration with its erase and write-enable triggers ends the list. Every entry goes
 * through Make, which starts value, stored copy and default at the same number and sets group,
 * access and an inclusive min..max range. Sub-index 0 entries holding a count are pushed before
 * their subs.
 */
#include "sim/TovaDictionaryLayout.h"

#include <cstdio>
#include <string>

namespace orvane::sim {

namespace {

constexpr std::int64_t kU32Max = 0xFFFFFFFF;
// 5 V expressed in microvolts, the bound of every channel array.
constexpr std::int64_t kMaxMicrovolts = 5000000;

// min and max are int64 so both signed and unsigned 32-bit ranges fit; value is uint32, so a
// negative default is kept as its two's-complement bits.
TovaEntry Make(std::uint16_t index, std::uint8_t sub, std::uint8_t size, TovaAccess access, TovaGroup group,
               std::uint32_t value, std::int64_t min, std::int64_t max, bool isSigned = false)
{
    TovaEntry e;
    e.index = index;
    e.sub = sub;
    e.size = size;
    e.access = access;
    e.group = group;
    e.isSigned = isSigned;
    e.min = min;
    e.max = max;
    e.defaultValue = value;
    e.value = value;
    e.stored = value;
    return e;
}

TovaEntry Constant(std::uint16_t index, std::uint8_t sub, std::uint8_t size, std::uint32_t value)
{
    return Make(index, sub, size, TovaAccess::kReadOnly, TovaGroup::kConstant, value, 0, kU32Max);
}

TovaEntry U8(std::uint16_t index, std::uint8_t sub, TovaGroup group, std::uint32_t value,
             std::int64_t max = 0xFF)
{
    return Make(index, sub, 1, TovaAccess::kReadWrite, group, value, 0, max);
}

TovaEntry U16(std::uint16_t index, std::uint8_t sub, TovaGroup group, std::uint32_t value)
{
    return Make(index, sub, 2, TovaAccess::kReadWrite, group, value, 0, 0xFFFF);
}

TovaEntry U32(std::uint16_t index, std::uint8_t sub, TovaGroup group, std::uint32_t value)
{
    return Make(index, sub, 4, TovaAccess::kReadWrite, group, value, 0, kU32Max);
}

// A write-only byte that accepts exactly one value (write enable, erase).
TovaEntry Trigger(std::uint16_t index, std::uint32_t accepted)
{
    // min and max both equal accepted, so any other written value falls outside the range; the
    // entry itself holds 0.
    return Make(index, 0, 1, TovaAccess::kWriteOnly, TovaGroup::kVolatile, 0, accepted, accepted);
}

void AddCommunication(std::vector<TovaEntry>& od, const TovaConfig& c)
{
    const auto id = static_cast<std::uint32_t>(c.nodeId);
    char version[8];
    // Two digits of the version after "V1": 42 gives "V142", 7 gives "V107"; the buffer holds the
    // four characters and the terminator.
    std::snprintf(version, sizeof version, "V1%02d", c.firmwareVersion % 100);
    const std::string serial =
        c.serialNumber.empty() ? "S" + std::to_string(1000 + c.nodeId).substr(1) : c.serialNumber;
    od.push_back(Constant(0x1000, 0, 4, 0x00030191));
    od.push_back(Make(0x1001, 0, 1, TovaAccess::kReadOnly, TovaGroup::kVolatile, 0, 0, 0xFF));
    od.push_back(Constant(0x100A, 0, 4, TovaPackText(version)));
    if (c.firmwareVersion > 41) od.push_back(Constant(0x100A, 1, 4, TovaPackText(c.buildDigits)));
    od.push_back(U16(0x100C, 0, TovaGroup::kCommunication, 0));
    od.push_back(U8(0x100D, 0, TovaGroup::kCommunication, 0));
    od.push_back(Constant(0x1010, 0, 1, 5));
    for (std::uint8_t sub = 1; sub <= 5; ++sub) od.push_back(U32(0x1010, sub, TovaGroup::kConstant, 1));
    od.push_back(Constant(0x1011, 0, 1, 3));
    for (std::uint8_t sub = 1; sub <= 3; ++sub) od.push_back(U32(0x1011, sub, TovaGroup::kConstant, 1));
    od.push_back(U16(0x1017, 0, TovaGroup::kCommunication, 0));
    od.push_back(Constant(0x1018, 0, 1, 4));
    od.push_back(Constant(0x1018, 1, 4, 0x000003A7));
    od.push_back(Constant(0x1018, 2, 4, 0x00000401));
    od.push_back(Constant(0x1018, 3, 4, 0x00010000u + static_cast<std::uint32_t>(c.firmwareVersion)));
    od.push_back(Constant(0x1018, 4, 4, TovaPackText(serial)));
    const std::uint32_t types[3] = {255, 1, 255};
    for (std::uint16_t pdo = 0; pdo < 3; ++pdo) {
        const auto index = static_cast<std::uint16_t>(0x1800 + pdo);
        od.push_back(Constant(index, 0, 1, 5));
        // Each of the three 0x1800.. entries gets an identifier from the node ID: node 5 gets
        // 0x185, 0x285 and 0x385, with types 255, 1 and 255.
        od.push_back(U32(index, 1, TovaGroup::kCommunication, 0x180u + 0x100u * pdo + id));
        od.push_back(U8(index, 2, TovaGroup::kCommunication, types[pdo]));
        od.push_back(U16(index, 5, TovaGroup::kCommunication, 0));
    }
    if (c.firmwareVersion > 36) od.push_back(Constant(0x3100, 0, 4, TovaPackText(serial)));
}

void AddAdcAndSettings(std::vector<TovaEntry>& od)
{
    constexpr auto kApp = TovaGroup::kApplication;
    od.push_back(Constant(0x2100, 0, 1, 0x15));
    od.push_back(U8(0x2100, 1, kApp, 8, 64));  // number of channels
    od.push_back(U8(0x2100, 2, kApp, 2, 7));   // conversion rate code
    od.push_back(U8(0x2100, 3, kApp, 4, 5));   // range code (5V)
    od.push_back(U8(0x2100, 4, kApp, 0, 1));   // bipolar
    od.push_back(U8(0x2100, 0x15, kApp, 10));  // opto-coupler delay
    od.push_back(U8(0x2120, 0, kApp, 0, 1));
    od.push_back(U8(0x2130, 0, kApp, 1, 1));
    od.push_back(U8(0x2140, 0, kApp, 1, 1));
    od.push_back(U8(0x2150, 0, TovaGroup::kVolatile, 0));
    od.push_back(U8(0x2200, 0, kApp, 5));
    od.push_back(U8(0x2300, 0, kApp, 0, 1));
    od.push_back(Constant(0x2500, 0, 1, 3));
    od.push_back(Constant(0x2500, 1, 1, 4));
    od.push_back(U8(0x2500, 2, kApp, 1, 1));
    od.push_back(U8(0x2500, 3, kApp, 10));
    od.push_back(Constant(0x3200, 0, 1, 3));
    od.push_back(U8(0x3200, 1, kApp, 0, 1));
    od.push_back(U8(0x3200, 2, kApp, 0));
    od.push_back(U8(0x3200, 3, kApp, 3));
    od.push_back(U8(0x6005, 0, kApp, 1, 1));
    for (std::uint16_t index : {0x6006, 0x6208}) {
        od.push_back(Constant(index, 0, 1, 2));
        od.push_back(U8(index, 1, kApp, 0xFF));
        od.push_back(U8(index, 2, kApp, 0xFF));
    }
    od.push_back(U8(0x6423, 0, kApp, 1, 1));
}

void AddChannelArray(std::vector<TovaEntry>& od, std::uint16_t index, TovaGroup group, std::uint32_t value,
                     std::int64_t min, bool isSigned)
{
    // Sub 0 holds the channel count; subs 1..tova::kChannels each take values in min..5000000, and
    // the write-only sub tova::kAllChannels shares that range with value 0.
    od.push_back(Constant(index, 0, 1, tova::kChannels));
    for (int ch = 1; ch <= tova::kChannels; ++ch) {
        od.push_back(Make(index, static_cast<std::uint8_t>(ch), 4, TovaAccess::kReadWrite, group, value, min,
                          kMaxMicrovolts, isSigned));
    }
    od.push_back(Make(index, tova::kAllChannels, 4, TovaAccess::kWriteOnly, TovaGroup::kConstant, 0, min,
                      kMaxMicrovolts, isSigned));
}

// Factory calibration: gain register settings near mid-scale, different per node and range.
std::uint32_t FactoryConstant(std::uint64_t seed, int range, int row)
{
    // Mixes the seed with the key range * 4 + row (1..24 over six ranges and four rows, each
    // distinct); the result is 0x500000 + x % 0x20000, so always within 0x500000..0x51FFFF.
    std::uint64_t x =
        seed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(range * 4 + row) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    return 0x500000u + static_cast<std::uint32_t>(x % 0x20000);
}

void AddCalibration(std::vector<TovaEntry>& od, std::uint64_t seed)
{
    // Six ranges at 0x2B00..0x2B05, each with four signed read-write rows and an erase trigger at
    // 0x2C00 + range; one write-enable trigger at 0x2D00 follows.
    for (int range = 0; range < 6; ++range) {
        const auto index = static_cast<std::uint16_t>(0x2B00 + range);
        od.push_back(Constant(index, 0, 1, 4));
        for (int row = 1; row <= 4; ++row) {
            od.push_back(Make(index, static_cast<std::uint8_t>(row), 4, TovaAccess::kReadWrite,
                              TovaGroup::kCalibration, FactoryConstant(seed, range, row), INT32_MIN,
                              INT32_MAX, true));
        }
        od.push_back(Trigger(static_cast<std::uint16_t>(0x2C00 + range), tova::kEraseByte));
    }
    od.push_back(Trigger(0x2D00, tova::kWriteEnableByte));
}

}  // namespace

std::uint32_t TovaPackText(std::string_view text)
{
    std::uint32_t packed = 0;
    for (int i = 0; i < 4; ++i) {
        // Character i goes into byte i, lowest first; shorter text is padded with spaces and
        // longer text is cut at four: "AB" packs as "AB  ".
        const auto c = static_cast<unsigned char>(i < static_cast<int>(text.size()) ? text[i] : ' ');
        packed |= static_cast<std::uint32_t>(c) << (8 * i);
    }
    return packed;
}

std::vector<TovaEntry> TovaDictionaryLayout(const TovaConfig& config)
{
    std::vector<TovaEntry> od;
    AddCommunication(od, config);
    AddAdcAndSettings(od);
    AddChannelArray(od, 0x6424, TovaGroup::kWindowLimits, kMaxMicrovolts, -kMaxMicrovolts, true);
    // Both window arrays range over -5000000..5000000; the first starts at +5000000, this one at
    // -5000000 stored as uint32 bits. The delta array below is unsigned, 0..5000000, starting at
    // 100000.
    AddChannelArray(od, 0x6425, TovaGroup::kWindowLimits, static_cast<std::uint32_t>(-kMaxMicrovolts),
                    -kMaxMicrovolts, true);
    AddChannelArray(od, 0x6426, TovaGroup::kDelta, 100000, 0, false);
    AddCalibration(od, config.seed);
    return od;
}

}  // namespace orvane::sim

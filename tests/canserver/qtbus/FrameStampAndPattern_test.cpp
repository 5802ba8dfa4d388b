/*
 * Checks two small helpers by tables. ExpandDevicePattern fills {port} and {number} in a device
 * name pattern from a port name. StampFromUnixTime turns Unix seconds and microseconds into a
 * count of ticks since 1601, with a zero time meaning the current one.
 */
#include <gtest/gtest.h>

#include "canserver/DevicePattern.h"
#include "canserver/qtbus/FrameStamp.h"
#include "traffic/CanFrame.h"

namespace orvane {
namespace {

TEST(DevicePatternTest, ExpandsPortAndNumber)
{
    struct Row {
        const char* pattern;
        const char* port;
        const char* expected;
    };
    // {number} is the port's trailing digits, empty when the port has none or ends in another
    // character ("usb", "can1x"). Every placeholder is replaced, and braces that do not form one
    // stay as written.
    const Row rows[] = {
        {"{port}", "can0", "can0"},
        {"vcan{number}", "can12", "vcan12"},
        {"{number}", "3", "3"},
        {"slcan{number}", "usb", "slcan"},
        {"tcp://127.0.0.1:35468/{port}", "can1", "tcp://127.0.0.1:35468/can1"},
        {"{port}-{port}/{number}", "c2", "c2-c2/2"},
        {"{number}", "can1x", ""},
        {"plain", "can0", "plain"},
        {"{port", "can0", "{port"},
        {"{{port}}", "can0", "{can0}"},
        {"", "can0", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ExpandDevicePattern(row.pattern, row.port), row.expected) << row.pattern << " " << row.port;
    }
}

TEST(FrameStampTest, ConvertsUnixTimeToThe1601Scale)
{
    struct Row {
        std::int64_t seconds;
        std::int64_t microseconds;
        std::uint64_t expected;
    };
    // The third row shows the sub-millisecond part: 123457 µs is 123 ms plus 457 µs, and those 457
    // µs add 4570 ticks. The last two rows show that times at or before 1601 come out as zero.
    const Row rows[] = {
        {1, 0, (kEpochDelta1601Seconds + 1) * kTicksPerSecond},
        {1700000000, 250000, TimeStampFromUnixMs(1700000000250LL)},
        {1700000000, 123457, TimeStampFromUnixMs(1700000000123LL) + 4570},
        {-static_cast<std::int64_t>(kEpochDelta1601Seconds), 0, 0},
        {-static_cast<std::int64_t>(kEpochDelta1601Seconds) - 5, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(StampFromUnixTime(row.seconds, row.microseconds), row.expected) << row.seconds;
    }
}

TEST(FrameStampTest, ZeroMeansNow)
{
    const std::uint64_t before = CurrentTimeStamp();
    // Zero seconds and zero microseconds stand for now, so the stamp must fall between two
    // readings of the current time taken around the call.
    const std::uint64_t stamp = StampFromUnixTime(0, 0);
    const std::uint64_t after = CurrentTimeStamp();
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

}  // namespace
}  // namespace orvane

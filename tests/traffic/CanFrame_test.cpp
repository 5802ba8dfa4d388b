/*
 * Checks the frame record and its helpers: default values, copying data and time stamps,
 * converting between Unix milliseconds and the frame's time scale, and formatting raw lines, time
 * stamps and notices. Each test builds its stamps with Stamp, so the expected text follows
 * directly from the calendar fields given.
 */
#include "traffic/CanFrame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace orvane {
namespace {

// Tests run with TZ=UTC (see tests/CMakeLists.txt), so local time equals UTC here.
std::uint64_t Stamp(int y, int mo, int d, int h, int mi, int s, int ms)
{
    // Value-initialising zeroes the fields that are not set, so timegm reads only the calendar
    // fields below and treats them as UTC.
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // Whole seconds from timegm are scaled to milliseconds before the milliseconds are added, e.g.
    // 09:15:02 plus 137 gives a Unix millisecond count ending in 2137.
    return TimeStampFromUnixMs(static_cast<std::int64_t>(timegm(&tm)) * 1000 + ms);
}

TEST(CanFrame, DefaultIsAllZero)
{
    CanFrame f;
    EXPECT_EQ(f.timeStamp, 0u);
    EXPECT_EQ(f.cobId, 0);
    EXPECT_EQ(f.rtr, 0);
    EXPECT_EQ(f.dlc, 0);
    for (auto b : f.data) EXPECT_EQ(b, 0);
    EXPECT_TRUE(f.portName.empty());
}

// SetData copies at most eight bytes, never touches the DLC, and does nothing for a null pointer
// or a count of zero or less.
TEST(CanFrame, SetDataCopiesAtMostEightAndIgnoresEmptyInput)
{
    const std::uint8_t bytes[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    CanFrame f;
    f.SetData(bytes, 12);
    EXPECT_EQ(f.data, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    const std::uint8_t other[2] = {0xAA, 0xBB};
    // Each of these three calls is a no-op, so the first byte is still the 1 from the earlier
    // copy.
    f.SetData(other, 0);
    f.SetData(other, -3);
    f.SetData(nullptr, 2);
    EXPECT_EQ(f.data[0], 1);
    f.SetData(other, 2);
    // Only as many bytes as given are overwritten, and the rest keep their old values, so a
    // shorter copy does not clear the tail.
    EXPECT_EQ(f.data, (std::array<std::uint8_t, 8>{0xAA, 0xBB, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(f.dlc, 0) << "SetData leaves the DLC alone";
}

TEST(CanFrame, SetTimeStampNullKeepsStamp)
{
    CanFrame f;
    const std::uint64_t s = 42;
    f.SetTimeStamp(&s);
    f.SetTimeStamp(nullptr);
    EXPECT_EQ(f.timeStamp, 42u);
}

TEST(CanFrame, TimeScaleRoundTripsAndMatches1601Epoch)
{
    // Stamp 0 is the start of 1601, so the Unix epoch maps to this large positive stamp, and
    // converting back gives the same milliseconds.
    EXPECT_EQ(TimeStampFromUnixMs(0), 116444736000000000ULL);
    EXPECT_EQ(UnixMsFromTimeStamp(TimeStampFromUnixMs(1234567890123)), 1234567890123);
    const LocalTime t = StampToLocalTime(0);
    EXPECT_EQ(t.year, 1601);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
}

struct RawCase {
    std::uint16_t cob;
    std::uint8_t rtr, dlc;
    std::array<std::uint8_t, 8> data;
    bool showDate;
    const char* expected;
};

// The expected layout is: time, optional day.month.year, the COB-ID as three lowercase hex digits,
// RTR, the DLC as one hex digit, then the data bytes as two-digit hex. A DLC above eight still
// shows only eight bytes, and a DLC of zero leaves a trailing space.
TEST(FormatRawLine, Table)
{
    const std::uint64_t t = Stamp(2005, 3, 24, 9, 15, 2, 137);
    const RawCase cases[] = {
        {0x705, 0, 1, {0}, false, "09:15:02.137 705 0 1 00"},
        {0x080, 0, 0, {0}, false, "09:15:02.137 080 0 0 "},
        {0x705, 0, 1, {0}, true, "09:15:02.137 24.03.2005 705 0 1 00"},
        {0x000, 0, 2, {0x81, 0x05}, false, "09:15:02.137 000 0 2 81 05"},
        {0x7FF, 1, 0, {0}, false, "09:15:02.137 7ff 1 0 "},
        {0x123, 0, 8, {0, 1, 0xab, 3, 4, 5, 6, 0xff}, false, "09:15:02.137 123 0 8 00 01 ab 03 04 05 06 ff"},
        {0x123, 0, 15, {1, 2, 3, 4, 5, 6, 7, 8}, false, "09:15:02.137 123 0 f 01 02 03 04 05 06 07 08"},
    };
    for (const auto& c : cases) {
        CanFrame f;
        f.timeStamp = t;
        f.cobId = c.cob;
        f.rtr = c.rtr;
        f.dlc = c.dlc;
        f.data = c.data;
        EXPECT_EQ(FormatRawLine(f, c.showDate), c.expected);
    }
}

TEST(FormatTimeStamp, EndOfDayWithAndWithoutDate)
{
    const std::uint64_t t = Stamp(2005, 12, 31, 23, 59, 59, 999);
    // The last millisecond of the year stays in that day rather than rounding into the next.
    EXPECT_EQ(FormatTimeStamp(t, false), "23:59:59.999");
    EXPECT_EQ(FormatTimeStamp(t, true), "23:59:59.999 31.12.2005");
}

TEST(FormatNotice, Table)
{
    const std::uint64_t t = Stamp(2005, 3, 24, 9, 15, 2, 137);
    // After the time comes either nothing or "*ERROR*:", then one space and the text, hence two
    // spaces when there is no error.
    EXPECT_EQ(FormatNotice("Bus up", t, false, false), "09:15:02.137  Bus up");
    EXPECT_EQ(FormatNotice("Bus down", t, true, false), "09:15:02.137 *ERROR*: Bus down");
    EXPECT_EQ(FormatNotice("Bus up", t, false, true), "09:15:02.137 24.03.2005  Bus up");
    // Without a stamp, the line starts with the marker field, so a plain notice begins with a
    // single space.
    EXPECT_EQ(FormatNotice("hello", std::nullopt, false, false), " hello");
    EXPECT_EQ(FormatNotice("###ncWrite: 1f", std::nullopt, true, false), "*ERROR*: ###ncWrite: 1f");
    const std::string longText(5000, 'x');
    // 5000 characters plus the leading space give 5001.
    EXPECT_EQ(FormatNotice(longText, std::nullopt, false, false).size(), 5001u) << "never truncated";
}

TEST(LocalTime, AppliesCurrentOffset)
{
    // With a fixed zone, the offset in force now is applied to any stamp.
    const char* old = std::getenv("TZ");
    // The value is copied because setenv may overwrite the string that getenv returned.
    std::string saved = old ? old : "";
    setenv("TZ", "UTC-2", 1);  // POSIX: two hours east of UTC
    tzset();
    // The offset is refreshed after tzset so that formatting uses the new zone; until this call
    // the old offset would still apply.
    RefreshUtcOffset();
    const std::uint64_t t = Stamp(2005, 12, 31, 23, 0, 0, 5);
    // 23:00:00.005 UTC on the last day of 2005 plus two hours is 01:00:00.005 on the first day of
    // 2006.
    EXPECT_EQ(FormatTimeStamp(t, true), "01:00:00.005 01.01.2006");
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // Restoring the zone and refreshing again lets later tests format in UTC.
    tzset();
    RefreshUtcOffset();
}

}  // namespace
}  // namespace orvane

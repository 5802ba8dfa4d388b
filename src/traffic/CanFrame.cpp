/*
 * Implements the frame helpers: copying data into a frame's two byte arrays, converting between FD
 * DLC codes and byte counts, converting 100 ns ticks since 1601 to and from Unix milliseconds, and
 * turning stamps into local calendar time and text lines. The local-time path goes from stamp to
 * Unix milliseconds, adds a UTC offset that is cached per second in one atomic word, then splits
 * the result into days and milliseconds of day and turns the days into a civil date. FormatRawLine
 * and FormatNotice build on FormatTimeStamp.
 */
#include "traffic/CanFrame.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace orvane {

void CanFrame::SetTimeStamp(const std::uint64_t* stamp)
{
    if (stamp != nullptr) timeStamp = *stamp;
}

void CanFrame::SetData(const std::uint8_t* bytes, int count)
{
    if (bytes == nullptr || count <= 0) return;
    std::copy_n(bytes, std::min(count, 8), data.begin());
}

namespace {
// Byte counts of FD DLC codes 0..15 in ascending order, so the first entry not below a count is
// the smallest code that holds it.
constexpr std::array<std::uint8_t, 16> kFdLengths = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 16, 20, 24, 32, 48, 64};
}  // namespace

int FdDlcToLength(int dlc)
{
    return kFdLengths[static_cast<std::size_t>(std::clamp(dlc, 0, 15))];
}

int FdLengthToDlc(int count)
{
    for (int code = 0; code < 16; ++code) {
        // For 9 bytes, 12 is the first length not below 9, so the code is 9; a count above 64
        // finds no entry and gets 15.
        if (kFdLengths[static_cast<std::size_t>(code)] >= count) return code;
    }
    return 15;
}

int FrameLength(const CanFrame& frame)
{
    // FD frames take their length from the code even when rtr is set; classic remote requests
    // carry no bytes, whatever their DLC.
    if ((frame.format & kFrameFd) != 0) return FdDlcToLength(frame.dlc);
    if (frame.rtr != 0) return 0;
    return std::min<int>(frame.dlc, 8);
}

void SetFrameBytes(CanFrame& frame, const std::uint8_t* bytes, int count)
{
    count = std::clamp(count, 0, kMaxFdBytes);
    // Both arrays are zeroed first, so for an FD frame the bytes between count and the code's
    // length read as zero: 10 bytes get code 9 (12 bytes), and bytes 10 and 11 are zero.
    frame.data.fill(0);
    frame.fdData.fill(0);
    for (int i = 0; i < count; ++i) {
        if (i < 8) {
            frame.data[static_cast<std::size_t>(i)] = bytes[i];
        } else {
            frame.fdData[static_cast<std::size_t>(i - 8)] = bytes[i];
        }
    }
    if ((frame.format & kFrameFd) != 0) {
        frame.dlc = static_cast<std::uint8_t>(FdLengthToDlc(count));
    } else {
        frame.dlc = static_cast<std::uint8_t>(std::min(count, 8));
    }
}

std::uint64_t TimeStampFromUnixMs(std::int64_t unixMs)
{
    // One millisecond is 10000 ticks; adding the epoch gap in ticks puts Unix 0 at
    // 116444736000000000. Times before 1601 clamp to 0.
    const std::int64_t ticks =
        unixMs * 10000 + static_cast<std::int64_t>(kEpochDelta1601Seconds * kTicksPerSecond);
    return ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
}

std::int64_t UnixMsFromTimeStamp(std::uint64_t stamp)
{
    // Ticks below a millisecond are dropped, so only whole milliseconds survive a round trip
    // through TimeStampFromUnixMs.
    return static_cast<std::int64_t>(stamp / 10000) -
           static_cast<std::int64_t>(kEpochDelta1601Seconds * 1000);
}

std::uint64_t CurrentTimeStamp()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return TimeStampFromUnixMs(ms);
}

namespace {

// The offset in force is looked up at most once per second: the lookup takes the C library's
// time-zone lock, which every thread formatting a line would otherwise contend for. The second and
// the offset are packed into one atomic word so readers always see a matching pair.
constexpr std::int64_t kOffsetBias = 1 << 19;  // offsets lie within +-18 hours, well inside +-2^19 s
std::atomic<std::int64_t> gOffsetCache{-1};

long LookUpUtcOffset(std::time_t now)
{
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_gmtoff;
}

// Offset of local time from UTC in seconds, as in force now.
long CurrentUtcOffsetSeconds()
{
    const std::time_t now = std::time(nullptr);
    const std::int64_t cached = gOffsetCache.load(std::memory_order_relaxed);
    // The top bits hold the second of the lookup, and the low 20 bits hold the offset plus
    // kOffsetBias, which is never negative; -1 means nothing is cached. A call in any other second
    // looks the offset up again.
    if (cached >= 0 && (cached >> 20) == static_cast<std::int64_t>(now)) {
        return static_cast<long>((cached & ((1 << 20) - 1)) - kOffsetBias);
    }
    const long offset = LookUpUtcOffset(now);
    gOffsetCache.store((static_cast<std::int64_t>(now) << 20) | (offset + kOffsetBias),
                       std::memory_order_relaxed);
    return offset;
}

// Days since 1970-01-01 to civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t days, int& year, int& month, int& day)
{
    // Shifts the count to start at 0000-03-01, so the leap day ends each year; each era is 400
    // years of 146097 days, and negative days round down to the earlier era. For days 0: era 4,
    // doe 135080, yoe 369, doy 306, mp 10, giving 1970-01-01.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

void RefreshUtcOffset()
{
    // Storing -1 makes the next CurrentUtcOffsetSeconds call miss the cache and look the offset up
    // again.
    gOffsetCache.store(-1, std::memory_order_relaxed);
}

LocalTime StampToLocalTime(std::uint64_t stamp)
{
    const std::int64_t localMs = UnixMsFromTimeStamp(stamp) + CurrentUtcOffsetSeconds() * 1000LL;
    std::int64_t days = localMs / 86400000;
    std::int64_t msOfDay = localMs % 86400000;
    // Division truncates toward zero, so a local time before 1970 needs this step: -1 ms becomes
    // day -1 at 23:59:59.999.
    if (msOfDay < 0) {
        msOfDay += 86400000;
        --days;
    }
    LocalTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(msOfDay / 3600000);
    t.minute = static_cast<int>(msOfDay / 60000 % 60);
    t.second = static_cast<int>(msOfDay / 1000 % 60);
    t.millisecond = static_cast<int>(msOfDay % 1000);
    return t;
}

std::string FormatTimeStamp(std::uint64_t stamp, bool showDate)
{
    const LocalTime t = StampToLocalTime(stamp);
    char text[64];
    if (showDate) {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d %02d.%02d.%04d", t.hour, t.minute, t.second,
                      t.millisecond, t.day, t.month, t.year);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", t.hour, t.minute, t.second, t.millisecond);
    }
    return text;
}

namespace {

// " FD", then " BRS" and " ESI" when set: the flags of an FD line.
void AppendFdMarks(std::string& line, const CanFrame& frame)
{
    line += " FD";
    if ((frame.format & kFrameBitRateSwitch) != 0) line += " BRS";
    if ((frame.format & kFrameErrorState) != 0) line += " ESI";
}

}  // namespace

std::string FormatRawLine(const CanFrame& frame, bool showDate)
{
    static const char kHex[] = "0123456789abcdef";
    std::string line = FormatTimeStamp(frame.timeStamp, showDate);
    char header[32];
    const bool extended = (frame.format & kFrameExtended) != 0;
    std::snprintf(header, sizeof header, extended ? " %08x" : " %03x",
                  static_cast<unsigned>(FrameIdentifier(frame)));
    line += header;
    // Classic frames print at most 8 bytes and show the raw DLC in hex, which can reach f; FD
    // frames print the decoded length in decimal instead.
    int count = std::min<int>(frame.dlc, 8);
    if ((frame.format & kFrameFd) != 0) {
        AppendFdMarks(line, frame);
        count = FrameLength(frame);
        std::snprintf(header, sizeof header, " %x %d ", frame.rtr, count);
    } else {
        std::snprintf(header, sizeof header, " %x %x ", frame.rtr, frame.dlc);
    }
    line += header;
    for (int i = 0; i < count; ++i) {
        if (i > 0) line += ' ';
        const std::uint8_t byte = FrameByte(frame, i);
        line += kHex[byte >> 4];
        line += kHex[byte & 0x0F];
    }
    return line;
}

std::string FormatNotice(const std::string& text, std::optional<std::uint64_t> time, bool isError,
                         bool showDate)
{
    std::string line;
    if (time) {
        line = FormatTimeStamp(*time, showDate);
        line += ' ';
    }
    // Without a time, an ordinary notice starts with the blank alone.
    line += isError ? "*ERROR*: " : " ";
    line += text;
    return line;
}

}  // namespace orvane

// One CAN message as it travels through the program, plus its text forms.
//
// Thread rule: a CanFrame is a plain value; each thread works on its own copy.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

// Kind of a message-list line. Passed beside a frame, never stored in it.
enum class MessageKind : int { Incoming = 0, Outgoing = 1, Notice = 2 };

// Calendar time in the local zone, millisecond resolution.
struct LocalTime {
    int year = 1601;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

struct CanFrame {
    // 100 ns intervals since 1601-01-01 00:00 UTC.
    std::uint64_t timeStamp = 0;
    std::uint16_t cobId = 0;
    std::uint8_t rtr = 0;
    std::uint8_t dlc = 0;
    std::array<std::uint8_t, 8> data{};
    std::string portName;

    // Copies *stamp into timeStamp; a null pointer changes nothing.
    void SetTimeStamp(const std::uint64_t* stamp);
    // Copies min(count, 8) bytes to the start of data; null or count <= 0 changes nothing.
    // dlc is left alone.
    void SetData(const std::uint8_t* bytes, int count);
};

// --- Time scale -------------------------------------------------------------

// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr std::uint64_t kEpochDelta1601Seconds = 11644473600ULL;
inline constexpr std::uint64_t kTicksPerSecond = 10000000ULL;

// Now, on the 1601 scale, with millisecond resolution.
std::uint64_t CurrentTimeStamp();
// Unix milliseconds <-> 1601 ticks.
std::uint64_t TimeStampFromUnixMs(std::int64_t unixMs);
std::int64_t UnixMsFromTimeStamp(std::uint64_t stamp);
// Local calendar time of a stamp, shifted by the machine's UTC offset in force now (looked up at
// most once per second).
LocalTime StampToLocalTime(std::uint64_t stamp);
// Forgets the remembered UTC offset (after the time zone was changed, e.g. by setting TZ).
void RefreshUtcOffset();

// --- Text forms -------------------------------------------------------------

// "hh:mm:ss.mmm", or "hh:mm:ss.mmm dd.mm.yyyy" with showDate.
std::string FormatTimeStamp(std::uint64_t stamp, bool showDate);
// "<time> %03x %x %x <bytes>" where bytes are "%02x" separated by one blank.
std::string FormatRawLine(const CanFrame& frame, bool showDate);
// Status/error line. With a time: "<time> " precedes; errors read "*ERROR*: text",
// ordinary notices " text".
std::string FormatNotice(const std::string& text, std::optional<std::uint64_t> time, bool isError,
                         bool showDate);

}  // namespace orvane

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

// Frame formats beyond CANopen's base frame (bits of CanFrame::format). A frame with any of
// kFrameExtended or kFrameFd is a layer-2 frame only: it is shown and kept, never read as CANopen
// (whose identifiers are 11-bit and whose frames are classic).
inline constexpr std::uint8_t kFrameExtended = 0x01;       // 29-bit identifier, in extendedId
inline constexpr std::uint8_t kFrameFd = 0x02;             // CAN FD: dlc is the FD DLC code 0..15
inline constexpr std::uint8_t kFrameBitRateSwitch = 0x04;  // FD: data phase at the higher rate
inline constexpr std::uint8_t kFrameErrorState = 0x08;     // FD: sender was error passive

// Most data bytes of a CAN FD frame.
inline constexpr int kMaxFdBytes = 64;

struct CanFrame {
    // 100 ns intervals since 1601-01-01 00:00 UTC.
    std::uint64_t timeStamp = 0;
    // The 11-bit identifier of a base frame; 0 and meaningless for an extended one.
    std::uint16_t cobId = 0;
    std::uint8_t rtr = 0;
    // Classic frames: the DLC as sent (0..15, at most 8 bytes carried). FD frames: the FD DLC code.
    std::uint8_t dlc = 0;
    std::array<std::uint8_t, 8> data{};
    std::string portName;
    // kFrame* bits; 0 for a classic base frame.
    std::uint8_t format = 0;
    // The 29-bit identifier of an extended frame.
    std::uint32_t extendedId = 0;
    // Bytes 8..63 of an FD frame (beyond data).
    std::array<std::uint8_t, kMaxFdBytes - 8> fdData{};

    // Copies *stamp into timeStamp; a null pointer changes nothing.
    void SetTimeStamp(const std::uint64_t* stamp);
    // Copies min(count, 8) bytes to the start of data; null or count <= 0 changes nothing.
    // dlc is left alone.
    void SetData(const std::uint8_t* bytes, int count);
};

// Whether a frame is layer-2 only (extended or FD), never CANopen.
inline bool IsLayer2Only(const CanFrame& frame)
{
    return (frame.format & (kFrameExtended | kFrameFd)) != 0;
}
// The identifier: extendedId for an extended frame, else cobId.
inline std::uint32_t FrameIdentifier(const CanFrame& frame)
{
    return (frame.format & kFrameExtended) != 0 ? frame.extendedId : frame.cobId;
}
// Data bytes an FD DLC code stands for (0..8, 12, 16, 20, 24, 32, 48, 64); codes above 15 as 15.
int FdDlcToLength(int dlc);
// The smallest FD DLC code whose length holds count bytes (count above 64 as 64).
int FdLengthToDlc(int count);
// Data bytes the frame carries: 0 for a remote request, min(dlc, 8) for a classic frame, the
// code's length for an FD frame.
int FrameLength(const CanFrame& frame);
// Data byte index (0 .. FrameLength - 1) of a classic or FD frame.
inline std::uint8_t FrameByte(const CanFrame& frame, int index)
{
    return index < 8 ? frame.data[static_cast<std::size_t>(index)]
                     : frame.fdData[static_cast<std::size_t>(index - 8)];
}
// Sets a frame's data bytes (at most 64) from bytes; FD frames also get the DLC code that holds
// them, and the bytes beyond count up to that length are zero.
void SetFrameBytes(CanFrame& frame, const std::uint8_t* bytes, int count);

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
// "<time> %03x %x %x <bytes>" (identifier, remote flag, DLC) where bytes are "%02x" separated by one
// blank. An extended frame shows its identifier as "%08x". An FD frame puts " FD" and its flags
// (" BRS", " ESI") after the identifier and gives its length in bytes, in decimal, instead of the
// DLC code: "09:15:02.137 123 FD BRS 0 12 00 01 02 03 04 05 06 07 08 09 0a 0b".
std::string FormatRawLine(const CanFrame& frame, bool showDate);
// Status/error line. With a time: "<time> " precedes; errors read "*ERROR*: text",
// ordinary notices " text".
std::string FormatNotice(const std::string& text, std::optional<std::uint64_t> time, bool isError,
                         bool showDate);

}  // namespace orvane

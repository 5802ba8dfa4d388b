/*
 * Checks the candump log text form in both directions. ParseCandumpLine turns one line into a
 * TraceFileEntry and reports Frame, ErrorFrame or Bad. FormatCandumpLine turns a CanFrame back
 * into a line. ReadTraceInput wraps the parser in a reader that recognises the format from the
 * text itself. Stamps are ticks counted from 1601, so every expected stamp adds
 * kEpochDelta1601Seconds to the Unix seconds of the line. The writing test parses each written
 * line and formats it again, so both directions must agree byte for byte.
 */
#include "trace/CandumpLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trace/TraceFileInput.h"
#include "trace/TraceFileOpen.h"

namespace orvane {
namespace {

constexpr std::uint64_t kStamp1436509052 = (1436509052ULL + kEpochDelta1601Seconds) * kTicksPerSecond;

// Collects only the first FrameLength bytes, so a case compares the payload the frame claims and
// nothing beyond it.
std::vector<std::uint8_t> Bytes(const CanFrame& frame)
{
    std::vector<std::uint8_t> bytes;
    for (int i = 0; i < FrameLength(frame); ++i) bytes.push_back(FrameByte(frame, i));
    return bytes;
}

// One input line with the fields the parser must produce. dlc is the raw code, which can exceed
// the byte count (14 for a remote request, 12 with eight bytes), while data lists the bytes the
// frame's length covers.
struct LineCase {
    const char* line;
    std::uint32_t id;
    std::uint8_t format;
    std::uint8_t rtr;
    std::uint8_t dlc;
    std::vector<std::uint8_t> data;
    TraceKind kind;
};

// The line forms candump writes and canplayer reads, each with the frame it stands for.
TEST(CandumpLog, ReadsEveryLineForm)
{
    // The "_X" suffix carries a classic DLC above 8, "##" marks FD with a flag digit (1 adds
    // bit-rate switch, 3 adds error state too), and eight identifier digits make the frame
    // extended even for 0x123. A trailing T or R sets the direction.
    const std::vector<LineCase> cases = {
        {"(1436509052.249713) can0 123#11223344",
         0x123,
         0,
         0,
         4,
         {0x11, 0x22, 0x33, 0x44},
         TraceKind::Received},
        {"(1436509052.249713) can0 7FF#", 0x7FF, 0, 0, 0, {}, TraceKind::Received},
        {"(1436509052.249713) can0 123#R", 0x123, 0, 1, 0, {}, TraceKind::Received},
        {"(1436509052.249713) can0 123#R5", 0x123, 0, 1, 5, {}, TraceKind::Received},
        {"(1436509052.249713) can0 123#R8_E", 0x123, 0, 1, 14, {}, TraceKind::Received},
        {"(1436509052.249713) can0 1ABCDEF0#a1b2",
         0x1ABCDEF0,
         kFrameExtended,
         0,
         2,
         {0xA1, 0xB2},
         TraceKind::Received},
        {"(1436509052.249713) can0 123#11.22.33", 0x123, 0, 0, 3, {0x11, 0x22, 0x33}, TraceKind::Received},
        {"(1436509052.249713) can0 123#0102030405060708_C",
         0x123,
         0,
         0,
         12,
         {1, 2, 3, 4, 5, 6, 7, 8},
         TraceKind::Received},
        {"(1436509052.249713) can0 123##1AABB",
         0x123,
         kFrameFd | kFrameBitRateSwitch,
         0,
         2,
         {0xAA, 0xBB},
         TraceKind::Received},
        {"(1436509052.249713) can0 123##3",
         0x123,
         kFrameFd | kFrameBitRateSwitch | kFrameErrorState,
         0,
         0,
         {},
         TraceKind::Received},
        {"(1436509052.249713) can0 00000123##0112233445566778899",
         0x123,
         kFrameExtended | kFrameFd,
         0,
         9,
         {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0, 0, 0},
         TraceKind::Received},
        {"(1436509052.249713) can0 123#11 T", 0x123, 0, 0, 1, {0x11}, TraceKind::Sent},
        {"(1436509052.249713) can0 123#11 R", 0x123, 0, 0, 1, {0x11}, TraceKind::Received},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        TraceFileEntry entry;
        entry.frame.data.fill(0xEE);  // left over from a previous line
        // An ASSERT here ends the whole test, since the field checks below would be meaningless
        // for a refused line.
        ASSERT_EQ(ParseCandumpLine(c.line, entry), CandumpLineKind::Frame);
        EXPECT_EQ(FrameIdentifier(entry.frame), c.id);
        EXPECT_EQ(entry.frame.format, c.format);
        EXPECT_EQ(entry.frame.rtr, c.rtr);
        EXPECT_EQ(entry.frame.dlc, c.dlc);
        // For the nine-byte FD case the length rounds up to 12, and the last three bytes must read
        // zero rather than the 0xEE fill, so the parser must clear the padding itself.
        EXPECT_EQ(Bytes(entry.frame), c.data);
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(entry.frame.portName, "can0");
        // Every case shares the same stamp, so a drift in the fraction parsing shows in every case
        // at once.
        EXPECT_EQ(entry.frame.timeStamp, kStamp1436509052 + 2497130);
    }
}

TEST(CandumpLog, RefusesMalformedLinesAndTellsErrorFrames)
{
    // Only the kind is checked here. An error-flag identifier (0x20000000 set) is told apart from
    // a malformed line. An FD frame with flag digit 0 and no data is still a valid frame, and a
    // stamp without a fraction is refused.
    const std::vector<std::pair<const char*, CandumpLineKind>> cases = {
        {"(1436509052.249713) can0 20000080#0000000000000000", CandumpLineKind::ErrorFrame},
        {"(1436509052.249713) can0 800#11", CandumpLineKind::Bad},                  // beyond 11 bits
        {"(1436509052.249713) can0 1234#11", CandumpLineKind::Bad},                 // 4 digits
        {"(1436509052.249713) can0 40000123#11", CandumpLineKind::Bad},             // beyond 29 bits
        {"(1436509052.249713) can0 123#112", CandumpLineKind::Bad},                 // odd digit
        {"(1436509052.249713) can0 123#112233445566778899", CandumpLineKind::Bad},  // 9 bytes
        {"(1436509052.249713) can0 123#11.", CandumpLineKind::Bad},
        {"(1436509052.249713) can0 123#11R", CandumpLineKind::Bad},
        {"(1436509052.249713) can0 123#11 X", CandumpLineKind::Bad},
        {"(1436509052.249713) can0 123#R9", CandumpLineKind::Bad},
        {"(1436509052.249713) can0 123#0102_C", CandumpLineKind::Bad},  // long DLC needs 8 bytes
        {"(1436509052.249713) can0 123#0102030405060708_7", CandumpLineKind::Bad},
        {"(1436509052.249713) can0 123##G11", CandumpLineKind::Bad},
        {"(1436509052.249713) can0 123##0", CandumpLineKind::Frame},
        {"(1436509052) can0 123#11", CandumpLineKind::Bad},
        {"(123456789012.0) can0 123#11", CandumpLineKind::Bad},  // seconds beyond any clock
        {"1436509052.249713 can0 123#11", CandumpLineKind::Bad},
        {"(1436509052.249713)can0 123#11", CandumpLineKind::Bad},
        {"(1436509052.249713) can0", CandumpLineKind::Bad},
        {"(1436509052.249713) can0 123", CandumpLineKind::Bad},
        {"", CandumpLineKind::Bad},
    };
    for (const auto& [line, kind] : cases) {
        SCOPED_TRACE(line);
        TraceFileEntry entry;
        EXPECT_EQ(ParseCandumpLine(line, entry), kind);
    }
}

// The identifier goes to extendedId or cobId depending on the extended bit, mirroring how
// FrameIdentifier reads it back.
CanFrame Frame(std::uint32_t id, std::uint8_t format, std::vector<std::uint8_t> bytes, std::uint64_t stamp)
{
    CanFrame frame;
    frame.format = format;
    if ((format & kFrameExtended) != 0)
        frame.extendedId = id;
    else
        frame.cobId = static_cast<std::uint16_t>(id);
    SetFrameBytes(frame, bytes.data(), static_cast<int>(bytes.size()));
    frame.timeStamp = stamp;
    return frame;
}

TEST(CandumpLog, WritesLinesAsCandumpDoes)
{
    // Ten ticks above the whole second is 1 µs, which the writer shows as .000001. A remote
    // request prints its DLC after R and no data.
    CanFrame remote = Frame(0x70A, 0, {}, kStamp1436509052 + 10);
    remote.rtr = 1;
    remote.dlc = 1;
    CanFrame longDlc = Frame(0x181, 0, {1, 2, 3, 4, 5, 6, 7, 8}, kStamp1436509052);
    // Eight bytes with a DLC of 15 must come out with the "_F" suffix.
    longDlc.dlc = 15;
    // A zero stamp lies before the Unix epoch and is expected as ten zero digits. The nine-byte FD
    // frame is written with its length padded to 12 bytes, a standard identifier always gets three
    // digits, and flag digit 1 stands for bit-rate switch.
    const std::vector<std::pair<CanFrame, std::string>> cases = {
        {Frame(0x123, 0, {0x11, 0x22, 0xAB}, kStamp1436509052 + 2497130),
         "(1436509052.249713) can0 123#1122AB"},
        {remote, "(1436509052.000001) can0 70A#R1"},
        {longDlc, "(1436509052.000000) can0 181#0102030405060708_F"},
        {Frame(0x1ABCDEF0, kFrameExtended, {}, 0), "(0000000000.000000) can0 1ABCDEF0#"},
        {Frame(0x5, kFrameFd | kFrameBitRateSwitch, {1, 2, 3, 4, 5, 6, 7, 8, 9}, kStamp1436509052),
         "(1436509052.000000) can0 005##1010203040506070809000000"},
    };
    for (const auto& [frame, line] : cases) {
        EXPECT_EQ(FormatCandumpLine(frame, "can0"), line);
        TraceFileEntry back;
        ASSERT_EQ(ParseCandumpLine(line, back), CandumpLineKind::Frame) << line;
        // The port name parsed from the line wins over the "other" fallback, so the round trip
        // keeps "can0".
        EXPECT_EQ(FormatCandumpLine(back.frame, "other"), line);
    }
    CanFrame named = Frame(0x123, 0, {}, 0);
    named.portName = "vcan 1";
    // The frame's own port name wins over the fallback argument, and its space becomes an
    // underscore so the line still splits on spaces.
    EXPECT_EQ(FormatCandumpLine(named, "can0"), "(0000000000.000000) vcan_1 123#");
}

TEST(CandumpLog, ReaderCountsBadLinesAndPassesOverLongOnes)
{
    // A CRLF ending, a garbage line, an empty line, a 600-digit identifier, an error frame, and a
    // final line with no line end. Only the first and the last should give frames.
    const std::string text =
        "(1.000000) can0 101#01\r\n"
        "garbage\n"
        "\n"
        "(1.000000) can0 " +
        std::string(600, '1') +
        "#\n"
        "(1.000000) can0 20000004#0000\n"
        "(2.500000) can1 102#02";  // last line without line end
    std::string error;
    auto reader = ReadTraceInput(TraceFileInput::FromMemory(text), error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(reader->Format(), TraceFileFormat::CandumpLog);
    std::vector<std::uint32_t> ids;
    TraceFileEntry entry;
    while (reader->Next(entry)) ids.push_back(entry.frame.cobId);
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0x101, 0x102}));
    // After Next returns false, entry still holds the last frame read, which came from can1.
    EXPECT_EQ(entry.frame.portName, "can1");
    // Three of the lines between the two frames count as skipped, and none of them sets Error.
    EXPECT_EQ(reader->Skipped(), 3u);
    EXPECT_EQ(reader->Error(), "");
    // Position reaches the full text length even though the last line has no line end.
    EXPECT_EQ(reader->Position(), text.size());
}

}  // namespace
}  // namespace orvane

/*
 * Drives DecodeFrame with built frames and checks the one or two text lines it writes for each
 * display format and direction. A case row gives the identifier, remote flag, DLC, data bytes,
 * kind and format together with the expected lines. ExpectDecodes builds the frame, decodes it
 * into strings that still hold stale text, and checks the returned line count and both strings.
 * The tables cover node lines by function code, boot-up and node guard wording, emergency, the
 * TOVA analogue inputs, SDO multiplexer and data lines, raw lines for other format indices and for
 * extended and FD frames, and the date option.
 */
#include "protocol/MessageDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace orvane {
namespace {

using Bytes = std::array<std::uint8_t, 8>;
// Short aliases keep each table row on one or two lines.
constexpr MessageKind In = MessageKind::Incoming;
constexpr MessageKind Out = MessageKind::Outgoing;

// Tests run with TZ=UTC (see tests/CMakeLists.txt): 2005-03-24 09:15:02.137 UTC.
const std::uint64_t kStamp = TimeStampFromUnixMs(1111655702137LL);
// The time text the decoder writes for kStamp; every expected first line begins with it and one
// space.
const std::string kTime = "09:15:02.137";

// Sets only the fields the classic 11-bit cases need; the frame's other fields stay as CanFrame
// default-constructs them.
CanFrame Frame(std::uint16_t cob, std::uint8_t rtr, std::uint8_t dlc, Bytes data)
{
    CanFrame f;
    f.timeStamp = kStamp;
    f.cobId = cob;
    f.rtr = rtr;
    f.dlc = dlc;
    f.data = data;
    return f;
}

// One frame and what an interpreting format makes of it. `first` is the first line after the time
// text and one blank (nullptr: no line at all); `second` is the whole second line (nullptr: none).
struct DecodeCase {
    // Label shown by SCOPED_TRACE when a check in the case fails.
    const char* what;
    std::uint16_t cob;
    std::uint8_t rtr;
    std::uint8_t dlc;
    Bytes data;
    MessageKind kind;
    // Display format index passed straight to DecodeFrame.
    int format;
    const char* first;
    const char* second;
};

// Decodes one case with the date turned off and checks the returned count and both strings.
void ExpectDecodes(const DecodeCase& c)
{
    SCOPED_TRACE(c.what);
    // Stale text proves that DecodeFrame replaces or clears each string rather than appending to
    // it or leaving it.
    std::string first = "stale first line";
    std::string second = "stale second line";
    const int count = DecodeFrame(Frame(c.cob, c.rtr, c.dlc, c.data), c.kind, c.format, false, first, second);
    // A null first line means 0 lines and a null second means 1; otherwise 2, as for an abort
    // answer.
    const int expectedCount = c.first == nullptr ? 0 : c.second == nullptr ? 1 : 2;
    EXPECT_EQ(count, expectedCount);
    // An absent line must come back as the empty string, not as the stale text.
    EXPECT_EQ(first, c.first == nullptr ? "" : kTime + " " + c.first);
    EXPECT_EQ(second, c.second == nullptr ? "" : c.second);
}

void ExpectTable(std::initializer_list<DecodeCase> cases)
{
    for (const auto& c : cases) ExpectDecodes(c);
}

// clang-format off

TEST(DecodeFrame, WorkedExamples)
{
    // In TOVA, 0x285 reads byte 0 as the channel and bytes 2-3 little-endian as counts (f4 01
    // gives 0x01f4 = 500). 0x385 reads bytes 2-5 as microvolts (40 e2 01 00 gives 0x0001e240 =
    // 123456). SDO lines are the same in both formats. An abort shows byte 7 as the class, byte 6
    // as the code and bytes 4-5 as add, all in hex.
    ExpectTable({
        {"TOVA counts", 0x285, 0, 4, {3, 0, 0xf4, 0x01}, In, Tova,
         "- Node 05, channel 3 received; ADC counts = 0x01f4 (500)", nullptr},
        {"TOVA voltage", 0x385, 0, 6, {3, 0, 0x40, 0xe2, 0x01, 0}, In, Tova,
         "- Node 05, channel 3 received; Voltage = 0x0001e240 (123456\xC2\xB5V)", nullptr},
        {"expedited upload answer, CANopen", 0x585, 0, 8, {0x43, 0, 0x10, 0, 0x91, 0x01, 0x03, 0}, In, CanOpen,
         "SDO server, Node ID = 05, DLC = 8, Index = 1000, Sub-index = 00, Data (hex) = 91 01 03 00",
         "    #databytes 4: (0x00030191)"},
        {"expedited upload answer, TOVA", 0x585, 0, 8, {0x43, 0, 0x10, 0, 0x91, 0x01, 0x03, 0}, In, Tova,
         "SDO server, Node ID = 05, DLC = 8, Index = 1000, Sub-index = 00, Data (hex) = 91 01 03 00",
         "    #databytes 4: (0x00030191)"},
        {"upload request, CANopen", 0x605, 0, 8, {0x40, 0, 0x10, 0}, Out, CanOpen,
         "SDO client, Node ID = 05, DLC = 8, Index = 1000, Sub-index = 00, Data (hex) = 00 00 00 00", nullptr},
        {"upload request, TOVA", 0x605, 0, 8, {0x40, 0, 0x10, 0}, Out, Tova,
         "SDO client, Node ID = 05, DLC = 8, Index = 1000, Sub-index = 00, Data (hex) = 00 00 00 00", nullptr},
        {"abort, CANopen", 0x585, 0, 8, {0x80, 0, 0x10, 0, 0, 0, 0x02, 0x06}, In, CanOpen,
         "SDO server, Node ID = 05, DLC = 8, Index = 1000, Sub-index = 00, Data (hex) = 00 00 02 06",
         "    Abort Transfer, error: class=6, code=2, add=0"},
        {"abort, TOVA", 0x585, 0, 8, {0x80, 0, 0x10, 0, 0, 0, 0x02, 0x06}, In, Tova,
         "SDO server, Node ID = 05, DLC = 8, Index = 1000, Sub-index = 00, Data (hex) = 00 00 02 06",
         "    Abort Transfer, error: class=6, code=2, add=0"},
    });
}

TEST(DecodeFrame, NodeLinesByFunctionCode)
{
    // The name comes from the identifier's function code and the node ID from its low seven bits,
    // as two hex digits (0x1a5 gives PDO1-Tx, node 25). The data tail appears only for DLC above
    // 0, and SYNC never shows a node or a tail. In TOVA only the incoming-style 0x285 and 0x385
    // lines differ, so the Rx PDOs read as in CANopen. The last row shows 0xf185 masked to 0x185.
    ExpectTable({
        {"NMT start all", 0x000, 0, 2, {0x01, 0x00}, Out, CanOpen,
         "NMT, Node ID = 00, DLC = 2, Data (hex) = 01 00", nullptr},
        {"NMT without data has no tail", 0x000, 0, 0, {}, Out, CanOpen, "NMT, Node ID = 00, DLC = 0", nullptr},
        {"SYNC", 0x080, 0, 0, {}, Out, CanOpen, "SYNC", nullptr},
        {"SYNC never has a tail", 0x080, 0, 1, {0x07}, In, Tova, "SYNC", nullptr},
        {"time stamp", 0x100, 0, 6, {1, 2, 3, 4, 5, 6}, In, CanOpen,
         "Timestamp, Node ID = 00, DLC = 6, Data (hex) = 01 02 03 04 05 06", nullptr},
        {"PDO1-Tx", 0x1a5, 0, 1, {0x05}, In, CanOpen, "PDO1-Tx, Node ID = 25, DLC = 1, Data (hex) = 05", nullptr},
        {"PDO1-Rx", 0x205, 0, 2, {0xab, 0xcd}, Out, Tova, "PDO1-Rx, Node ID = 05, DLC = 2, Data (hex) = ab cd", nullptr},
        {"PDO2-Tx in CANopen", 0x285, 0, 4, {3, 0, 0xf4, 0x01}, In, CanOpen,
         "PDO2-Tx, Node ID = 05, DLC = 4, Data (hex) = 03 00 f4 01", nullptr},
        {"PDO2-Rx in TOVA as in CANopen", 0x305, 0, 1, {0x10}, Out, Tova,
         "PDO2-Rx, Node ID = 05, DLC = 1, Data (hex) = 10", nullptr},
        {"PDO3-Tx in CANopen", 0x385, 0, 6, {3, 0, 0x40, 0xe2, 0x01, 0}, In, CanOpen,
         "PDO3-Tx, Node ID = 05, DLC = 6, Data (hex) = 03 00 40 e2 01 00", nullptr},
        {"PDO3-Rx in TOVA as in CANopen", 0x47f, 0, 0, {}, Out, Tova, "PDO3-Rx, Node ID = 7f, DLC = 0", nullptr},
        {"PDO4-Tx", 0x481, 1, 0, {}, Out, Tova, "PDO4-Tx, Node ID = 01, DLC = 0", nullptr},
        {"PDO4-Rx", 0x57f, 0, 8, {0, 1, 2, 3, 4, 5, 6, 0xff}, Out, CanOpen,
         "PDO4-Rx, Node ID = 7f, DLC = 8, Data (hex) = 00 01 02 03 04 05 06 ff", nullptr},
        {"bits above the 11-bit identifier are masked off", 0xf185, 0, 0, {}, In, CanOpen,
         "PDO1-Tx, Node ID = 05, DLC = 0", nullptr},
    });
}

TEST(DecodeFrame, NoLineForFunctionCodes680And780)
{
    // Identifiers from 0x680 to 0x6ff and from 0x780 to 0x7ff give no line and a count of 0, in
    // both formats and directions.
    ExpectTable({
        {"0x680", 0x680, 0, 0, {}, In, CanOpen, nullptr, nullptr},
        {"0x6a5", 0x6a5, 0, 8, {1, 2, 3, 4, 5, 6, 7, 8}, In, Tova, nullptr, nullptr},
        {"0x7e5", 0x7e5, 0, 1, {0}, In, CanOpen, nullptr, nullptr},
        {"0x7ff", 0x7ff, 1, 0, {}, Out, Tova, nullptr, nullptr},
    });
}

TEST(DecodeFrame, BootUpAndNodeGuardWording)
{
    // An incoming frame reads as a boot-up only when its DLC is at least 1 and byte 0 is zero,
    // whatever its remote flag. Any outgoing frame reads as a Nodeguard Request. All other frames,
    // including the Notice kind, read as Nodeguard.
    ExpectTable({
        {"received boot-up, CANopen", 0x705, 0, 1, {0}, In, CanOpen,
         "Bootup, Node ID = 05, DLC = 1, Data (hex) = 00", nullptr},
        {"received boot-up, TOVA", 0x705, 0, 1, {0}, In, Tova,
         "Bootup, Node ID = 05, DLC = 1, Data (hex) = 00", nullptr},
        {"same frame sent, CANopen", 0x705, 0, 1, {0}, Out, CanOpen,
         "Nodeguard Request, Node ID = 05, DLC = 1, Data (hex) = 00", nullptr},
        {"same frame sent, TOVA", 0x705, 0, 1, {0}, Out, Tova,
         "Nodeguard Request, Node ID = 05, DLC = 1, Data (hex) = 00", nullptr},
        {"guard request sent as remote frame", 0x705, 1, 0, {}, Out, Tova,
         "Nodeguard Request, Node ID = 05, DLC = 0", nullptr},
        {"guard answer received", 0x705, 0, 1, {0x85}, In, CanOpen,
         "Nodeguard, Node ID = 05, DLC = 1, Data (hex) = 85", nullptr},
        {"guard answer received, TOVA", 0x705, 0, 1, {0x05}, In, Tova,
         "Nodeguard, Node ID = 05, DLC = 1, Data (hex) = 05", nullptr},
        {"received remote frame with byte 0 zero, CANopen", 0x705, 1, 0, {0}, In, CanOpen,
         "Nodeguard, Node ID = 05, DLC = 0", nullptr},
        {"received remote frame, DLC 0: no byte to read, TOVA", 0x705, 1, 0, {0}, In, Tova,
         "Nodeguard, Node ID = 05, DLC = 0", nullptr},
        {"received remote frame with DLC 1, TOVA", 0x705, 1, 1, {0}, In, Tova,
         "Bootup, Node ID = 05, DLC = 1, Data (hex) = 00", nullptr},
        {"received data frame, DLC 0, CANopen", 0x705, 0, 0, {0}, In, CanOpen, "Nodeguard, Node ID = 05, DLC = 0",
         nullptr},
        {"a notice kind is never a boot-up", 0x705, 0, 1, {0}, MessageKind::Notice, CanOpen,
         "Nodeguard, Node ID = 05, DLC = 1, Data (hex) = 00", nullptr},
    });
}

TEST(DecodeFrame, EmergencyPrintsAllEightBytes)
{
    // Emergency ignores the DLC and reads all eight held bytes. Bytes 0-1 little-endian give the
    // error code (10 81 gives 0x8110), byte 2 gives the register and bytes 3-7 give the field.
    ExpectTable({
        {"full frame", 0x081, 0, 8, {0x10, 0x81, 0x11, 0xa1, 0xa2, 0xa3, 0xa4, 0xa5}, In, CanOpen,
         "Emergency, Node ID = 01; Error Code 0x8110, Error register 0x11, Error Field a1 a2 a3 a4 a5", nullptr},
        {"DLC 0 still shows the bytes held", 0x0ff, 0, 0, {0x00, 0x50, 0x01, 0, 0, 0, 0, 0x07}, In, Tova,
         "Emergency, Node ID = 7f; Error Code 0x5000, Error register 0x01, Error Field 00 00 00 00 07", nullptr},
    });
}

TEST(DecodeFrame, TovaAnalogueInputs)
{
    // TOVA counts need a DLC of exactly 4 and voltage exactly 6. Any other length still prints the
    // node and channel, then the invalid-length note. The remote request has zeroed data, so its
    // channel reads 0. The channel prints in decimal and the voltage as signed 32-bit, so 00 00 00
    // 80 gives -2147483648. In CANopen the same short frame is a plain PDO2-Tx line.
    ExpectTable({
        {"counts with DLC 3", 0x285, 0, 3, {3, 0, 0xf4}, In, Tova,
         "- Node 05, channel 3 received; Data length is invalid!", nullptr},
        {"counts with DLC 3, CANopen", 0x285, 0, 3, {3, 0, 0xf4}, In, CanOpen,
         "PDO2-Tx, Node ID = 05, DLC = 3, Data (hex) = 03 00 f4", nullptr},
        {"remote request for PDO2", 0x285, 1, 0, {}, Out, Tova,
         "- Node 05, channel 0 received; Data length is invalid!", nullptr},
        {"counts at full scale, channel in decimal", 0x2ff, 0, 4, {200, 0x77, 0xff, 0xff}, In, Tova,
         "- Node 7f, channel 200 received; ADC counts = 0xffff (65535)", nullptr},
        {"voltage with DLC 4", 0x385, 0, 4, {1, 0, 0x40, 0xe2}, In, Tova,
         "- Node 05, channel 1 received; Data length is invalid!", nullptr},
        {"voltage with DLC 8", 0x385, 0, 8, {1, 0, 0x40, 0xe2, 1, 0, 0, 0}, In, Tova,
         "- Node 05, channel 1 received; Data length is invalid!", nullptr},
        {"most negative voltage", 0x385, 0, 6, {63, 0, 0x00, 0x00, 0x00, 0x80}, In, Tova,
         "- Node 05, channel 63 received; Voltage = 0x80000000 (-2147483648\xC2\xB5V)", nullptr},
        {"minus one microvolt", 0x385, 0, 6, {0, 0, 0xff, 0xff, 0xff, 0xff}, In, Tova,
         "- Node 05, channel 0 received; Voltage = 0xffffffff (-1\xC2\xB5V)", nullptr},
    });
}

TEST(DecodeFrame, SdoFirstLineMultiplexerAndTail)
{
    // Each frame names index 1018 sub-index 02 in bytes 1-3 and holds aa bb cc dd in bytes 4-7.
    // The rows show which command bytes print the multiplexer and which second line each one adds.
    // The data tail holds only bytes 4 up to the DLC: DLC 4 shows none and DLC 5 shows one. A DLC
    // of 2 still prints the index and sub-index.
    auto with = [](std::uint8_t b0) { return Bytes{b0, 0x18, 0x10, 0x02, 0xaa, 0xbb, 0xcc, 0xdd}; };
    ExpectTable({
        {"server cs 0x00: no multiplexer", 0x585, 0, 8, with(0x00), In, CanOpen,
         "SDO server, Node ID = 05, DLC = 8, Data (hex) = aa bb cc dd", "    Segment Upload"},
        {"server cs 0x20: no multiplexer", 0x585, 0, 8, with(0x20), In, CanOpen,
         "SDO server, Node ID = 05, DLC = 8, Data (hex) = aa bb cc dd", "    #databytes 7"},
        {"server cs 0x60, DLC 4 has no tail", 0x585, 0, 4, with(0x60), In, CanOpen,
         "SDO server, Node ID = 05, DLC = 4, Index = 1018, Sub-index = 02", nullptr},
        {"server cs 0xa0", 0x585, 0, 5, with(0xa0), In, CanOpen,
         "SDO server, Node ID = 05, DLC = 5, Data (hex) = aa", nullptr},
        {"client cs 0x20", 0x605, 0, 8, with(0x20), Out, CanOpen,
         "SDO client, Node ID = 05, DLC = 8, Index = 1018, Sub-index = 02, Data (hex) = aa bb cc dd", nullptr},
        {"client cs 0x60: no multiplexer", 0x605, 0, 8, with(0x60), Out, CanOpen,
         "SDO client, Node ID = 05, DLC = 8, Data (hex) = aa bb cc dd", "    Segment Upload"},
        {"client cs 0xc0", 0x605, 0, 0, with(0xc0), Out, CanOpen, "SDO client, Node ID = 05, DLC = 0", nullptr},
        {"client cs 0xe0", 0x605, 0, 1, with(0xe0), Out, Tova, "SDO client, Node ID = 05, DLC = 1", nullptr},
        {"short frame still reads the index", 0x605, 0, 2, with(0x40), Out, CanOpen,
         "SDO client, Node ID = 05, DLC = 2, Index = 1018, Sub-index = 02", nullptr},
        {"client abort", 0x67f, 0, 8, {0x80, 0x00, 0x20, 0x01, 0x34, 0x12, 0x0a, 0x0f}, Out, CanOpen,
         "SDO client, Node ID = 7f, DLC = 8, Index = 2000, Sub-index = 01, Data (hex) = 34 12 0a 0f",
         "    Abort Transfer, error: class=f, code=a, add=1234"},
    });
}

TEST(DecodeFrame, SdoSegmentCountLines)
{
    // A segment line prints 7 minus n, where n is bits 1-3 of byte 0. For 0x2b, n is 5, giving 2;
    // for 0x13, n is 1, giving 6; for 0x3e and 0x0e, n is 7, giving 0.
    const char* server = "SDO server, Node ID = 05, DLC = 1";
    const char* client = "SDO client, Node ID = 05, DLC = 1";
    ExpectTable({
        {"server 0x20, n=0", 0x585, 0, 1, {0x20}, In, CanOpen, server, "    #databytes 7"},
        {"server 0x2b, n=5", 0x585, 0, 1, {0x2b}, In, CanOpen, server, "    #databytes 2"},
        {"server 0x3e, n=7", 0x585, 0, 1, {0x3e}, In, Tova, server, "    #databytes 0"},
        {"client 0x00", 0x605, 0, 1, {0x00}, Out, CanOpen, client, "    #databytes 7"},
        {"client 0x0e, n=7", 0x605, 0, 1, {0x0e}, Out, CanOpen, client, "    #databytes 0"},
        {"client 0x13, toggle and last", 0x605, 0, 1, {0x13}, Out, Tova, client, "    #databytes 6"},
    });
}

TEST(DecodeFrame, SdoInitiateDataLines)
{
    // Upload answers of index 1000 sub-index 00 with DLC 8: only byte 0 and bytes 4 to 7 vary.
    struct Row {
        const char* what;
        std::uint8_t b0;
        std::array<std::uint8_t, 4> value;  // bytes 4 to 7
        const char* second;
    };
    // Bit 0 of byte 0 says a size is given and bit 1 that the data is expedited. With both set,
    // bits 2-3 hold n, and 4-n bytes print as hex padded to two digits per byte: for 0x47, n is 1,
    // so 3 bytes print as 0x000001. With only a size, bytes 4-7 print as a signed decimal, then
    // eight hex digits. Without a size there is no second line.
    const Row rows[] = {
        {"size not indicated", 0x42, {1, 2, 3, 4}, nullptr},
        {"expedited without size", 0x46, {0x78, 0x56, 0x34, 0x12}, nullptr},
        {"size indicated, not expedited", 0x41, {0x10, 0x27, 0, 0}, "    #databytes 4: 10000 (00002710)"},
        {"size indicated, not expedited, top bit set", 0x41, {0xff, 0xff, 0xff, 0xff},
         "    #databytes 4: -1 (ffffffff)"},
        {"expedited 1 byte", 0x4f, {0x05, 0, 0, 0}, "    #databytes 1: (0x05)"},
        {"expedited 1 byte, stray bytes show as extra digits", 0x4f, {0x05, 0x01, 0, 0}, "    #databytes 1: (0x105)"},
        {"expedited 2 bytes", 0x4b, {0x34, 0x12, 0, 0}, "    #databytes 2: (0x1234)"},
        {"expedited 3 bytes", 0x47, {0x01, 0, 0, 0}, "    #databytes 3: (0x000001)"},
        {"expedited 4 bytes", 0x43, {0x78, 0x56, 0x34, 0x12}, "    #databytes 4: (0x12345678)"},
        {"cs 0x60 read like cs 0x40", 0x63, {0x78, 0x56, 0x34, 0x12}, "    #databytes 4: (0x12345678)"},
    };
    for (const auto& r : rows) {
        // The index and sub-index are fixed, so only byte 0 and the value vary. The expected first
        // line is built from bytes 4-7, since a DLC of 8 prints all four.
        const Bytes d = {r.b0, 0x00, 0x10, 0x00, r.value[0], r.value[1], r.value[2], r.value[3]};
        char first[128];
        std::snprintf(first, sizeof first,
                      "SDO server, Node ID = 05, DLC = 8, Index = 1000, Sub-index = 00, Data (hex) = %02x %02x %02x %02x",
                      d[4], d[5], d[6], d[7]);
        ExpectDecodes({r.what, 0x585, 0, 8, d, In, CanOpen, first, r.second});
    }
    // Client downloads read the same bits: 0x2b gives 2 bytes, and its tail stops at DLC 6. The
    // bytes past the given data are zero in Bytes, so the DLC-8 rows show 00 00 in the tail.
    ExpectTable({
        {"client download, expedited 2 bytes", 0x605, 0, 6, {0x2b, 0x00, 0x62, 0x01, 0x34, 0x12}, Out, CanOpen,
         "SDO client, Node ID = 05, DLC = 6, Index = 6200, Sub-index = 01, Data (hex) = 34 12",
         "    #databytes 2: (0x1234)"},
        {"client download, size not indicated", 0x605, 0, 8, {0x22, 0x00, 0x62, 0x01, 0x34, 0x12}, Out, CanOpen,
         "SDO client, Node ID = 05, DLC = 8, Index = 6200, Sub-index = 01, Data (hex) = 34 12 00 00", nullptr},
        {"client download, size indicated, not expedited", 0x605, 0, 8, {0x21, 0x00, 0x62, 0x01, 0x20}, Out, Tova,
         "SDO client, Node ID = 05, DLC = 8, Index = 6200, Sub-index = 01, Data (hex) = 20 00 00 00",
         "    #databytes 4: 32 (00000020)"},
    });
}

TEST(DecodeFrame, DlcAboveEightPrintsAsGivenAndReadsEightBytes)
{
    // A DLC above 8 prints as given, but only the eight held bytes are read. For the abort, bytes
    // 4-5 (01 02) give add=201. The TOVA counts still need a DLC of exactly 4.
    ExpectTable({
        {"PDO", 0x185, 0, 15, {1, 2, 3, 4, 5, 6, 7, 8}, In, CanOpen,
         "PDO1-Tx, Node ID = 05, DLC = 15, Data (hex) = 01 02 03 04 05 06 07 08", nullptr},
        {"SDO", 0x585, 0, 255, {0x80, 0, 0x10, 0, 1, 2, 3, 4}, In, Tova,
         "SDO server, Node ID = 05, DLC = 255, Index = 1000, Sub-index = 00, Data (hex) = 01 02 03 04",
         "    Abort Transfer, error: class=4, code=3, add=201"},
        {"TOVA counts need exactly 4", 0x285, 0, 12, {1, 0, 2, 3}, In, Tova,
         "- Node 05, channel 1 received; Data length is invalid!", nullptr},
    });
}

// clang-format on

TEST(DecodeFrame, RawFormatForEveryOtherIndex)
{
    // The interpreting formats give no line for 0x7e5, yet each index here yields a single raw
    // line: identifier, remote flag, DLC and bytes in hex.
    const CanFrame f = Frame(0x7e5, 0, 1, {0x05});
    for (int format : {0, 3, -1, 1000}) {
        SCOPED_TRACE(format);
        std::string first = "stale", second = "stale";
        EXPECT_EQ(DecodeFrame(f, In, format, false, first, second), 1);
        EXPECT_EQ(first, kTime + " 7e5 0 1 05");
        EXPECT_EQ(second, "");
        EXPECT_EQ(DecodeFrame(f, In, format, true, first, second), 1);
        // With the date on, the raw line must equal what FormatRawLine gives for the same frame.
        EXPECT_EQ(first, FormatRawLine(f, true));
    }
}

// Extended and FD frames: the same raw line in every format, whatever an 11-bit reading of their
// identifier would make of them (0x705 a boot-up, 0x000 NMT, 0x080 SYNC).
TEST(DecodeFrame, Layer2FramesAreRawLinesInEveryFormat)
{
    // Extended identifiers print as eight hex digits and base ones as three. FD frames add FD,
    // then BRS or ESI for their flags. A length of 17 becomes an FD frame of 20, with the last
    // three bytes zero.
    struct Row {
        const char* what;
        std::uint8_t format;
        std::uint32_t id;
        std::uint8_t rtr;
        int length;  // data bytes 0, 1, 2, ... (classic frames: the DLC)
        const char* line;
    };
    // clang-format off
    const Row rows[] = {
        {"extended, 8 bytes", kFrameExtended, 0x1abcdef0, 0, 8,
         " 1abcdef0 0 8 00 01 02 03 04 05 06 07"},
        {"extended 0x705 with a zero byte", kFrameExtended, 0x705, 0, 1, " 00000705 0 1 00"},
        {"extended 0, no bytes", kFrameExtended, 0, 0, 0, " 00000000 0 0 "},
        {"extended remote request", kFrameExtended, 0x18ff0001, 1, 2, " 18ff0001 1 2 00 00"},
        {"FD base, 12 bytes, bit rate switch", kFrameFd | kFrameBitRateSwitch, 0x123, 0, 12,
         " 123 FD BRS 0 12 00 01 02 03 04 05 06 07 08 09 0a 0b"},
        {"FD base 0x705, 1 byte", kFrameFd, 0x705, 0, 1, " 705 FD 0 1 00"},
        {"FD extended, error passive, no bytes", kFrameFd | kFrameExtended | kFrameErrorState, 0x80, 0, 0,
         " 00000080 FD ESI 0 0 "},
        {"FD, 20 bytes from 17", kFrameFd, 0x080, 0, 17,
         " 080 FD 0 20 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 00 00 00"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CanFrame frame;
        frame.timeStamp = kStamp;
        frame.format = row.format;
        frame.rtr = row.rtr;
        // An extended frame carries its identifier in extendedId, a base frame in cobId.
        if ((row.format & kFrameExtended) != 0) {
            frame.extendedId = row.id;
        } else {
            frame.cobId = static_cast<std::uint16_t>(row.id);
        }
        // Byte i holds i, so each printed byte shows its own position.
        std::array<std::uint8_t, kMaxFdBytes> bytes{};
        for (int i = 0; i < kMaxFdBytes; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        // A remote frame gets no bytes, but its DLC is still set below, so it prints that many
        // bytes from its zeroed data, such as "00 00".
        if (row.rtr == 0) SetFrameBytes(frame, bytes.data(), row.length);
        // A classic frame takes its DLC from the row; an FD frame takes its length from
        // SetFrameBytes alone.
        if ((row.format & kFrameFd) == 0) frame.dlc = static_cast<std::uint8_t>(row.length);
        // All three formats and both directions must give the same single raw line.
        for (int format : {static_cast<int>(CanLayer2), static_cast<int>(CanOpen), static_cast<int>(Tova)}) {
            for (MessageKind kind : {In, Out}) {
                std::string first = "stale", second = "stale";
                EXPECT_EQ(DecodeFrame(frame, kind, format, false, first, second), 1) << format;
                EXPECT_EQ(first, kTime + row.line) << format;
                EXPECT_EQ(second, "");
            }
        }
        std::string first, second;
        DecodeFrame(frame, In, CanOpen, true, first, second);
        // With the date on, the time text gains the date as day.month.year.
        EXPECT_EQ(first, "09:15:02.137 24.03.2005" + std::string(row.line));
    }
}

TEST(DecodeFrame, ShowDateChangesOnlyTheTimeText)
{
    std::string first, second;
    // The date changes only the first line's time text; the second line carries no time at all.
    EXPECT_EQ(DecodeFrame(Frame(0x705, 0, 1, {0}), In, Tova, true, first, second), 1);
    EXPECT_EQ(first, "09:15:02.137 24.03.2005 Bootup, Node ID = 05, DLC = 1, Data (hex) = 00");
    const CanFrame answer = Frame(0x585, 0, 8, {0x43, 0, 0x10, 0, 0x91, 0x01, 0x03, 0});
    EXPECT_EQ(DecodeFrame(answer, In, CanOpen, true, first, second), 2);
    EXPECT_EQ(first.rfind("09:15:02.137 24.03.2005 SDO server, ", 0), 0u);
    EXPECT_EQ(second, "    #databytes 4: (0x00030191)") << "second lines carry no time";
}

TEST(DecodeFrame, ReusedStringsHoldOnlyTheNewLines)
{
    // The same strings are reused: a two-line abort, then a SYNC that must clear the second line,
    // then 0x780, which returns 0 and must empty the first.
    std::string first, second;
    DecodeFrame(Frame(0x585, 0, 8, {0x80, 0, 0x10, 0, 0, 0, 2, 6}), In, CanOpen, false, first, second);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(DecodeFrame(Frame(0x080, 0, 0, {}), Out, CanOpen, false, first, second), 1);
    EXPECT_EQ(first, kTime + " SYNC");
    EXPECT_EQ(second, "");
    EXPECT_EQ(DecodeFrame(Frame(0x780, 0, 0, {}), Out, CanOpen, false, first, second), 0);
    EXPECT_EQ(first, "");
}

TEST(DisplayFormatName, NamesForKnownIndicesOnly)
{
    // Only the three named indices have a display name; -1 and 3 give std::nullopt.
    EXPECT_EQ(DisplayFormatName(CanLayer2), "CAN Layer 2");
    EXPECT_EQ(DisplayFormatName(CanOpen), "CANopen");
    EXPECT_EQ(DisplayFormatName(Tova), "TOVA");
    EXPECT_EQ(DisplayFormatName(-1), std::nullopt);
    EXPECT_EQ(DisplayFormatName(3), std::nullopt);
}

}  // namespace
}  // namespace orvane

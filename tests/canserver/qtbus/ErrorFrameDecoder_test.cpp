/*
 * Checks that DecodeErrorFrame turns an error class bit set plus payload bytes into an optional
 * error-passive value and a list of numbered error texts, by running a table of cases through it.
 * Each row gives the class, the payload, the expected passive value and the expected reports in
 * order. A null payload with a nonzero length is checked to read like zeros. A last test checks
 * that QtBusDefaultText has a text for every number the table produces.
 */
#include "canserver/qtbus/ErrorFrameDecoder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "canserver/qtbus/QtBusResult.h"

namespace orvane {

// Lets gtest print a BusErrorReport in failure messages as its number in hex and its quoted text;
// it sits in orvane so argument-dependent lookup finds it.
void PrintTo(const BusErrorReport& report, std::ostream* out)
{
    *out << std::hex << report.number << " \"" << report.text << '"';
}

namespace {

struct Row {
    const char* name;
    std::uint32_t errorClass;
    std::vector<std::uint8_t> data;
    // Empty when the frame says nothing about error passive; 1 in rows such as bus off and the
    // passive ones, 0 in back to error active and restarted.
    std::optional<int> passive;
    // Expected reports in the order the decoder emits them; in the last row the no-acknowledgement
    // report comes before the bus-off one.
    std::vector<BusErrorReport> errors;
};

// A row may yield a passive value with no report (the passive rows), a report with no passive
// value, or both. The counter suffix shows up in the rows whose class includes 0x200. With 0x008
// and 0x080 set together only the protocol violation is reported, while 0x080 alone gives the
// plain bus error.
const std::vector<Row> kRows = {
    {"nothing", 0, {}, std::nullopt, {}},
    {"bus off",
     0x040,
     {0, 0, 0, 0, 0, 0, 0, 0},
     1,
     {{kQtBusBusOff, "Bus off: the controller stopped taking part in bus traffic"}}},
    {"transmit error passive", 0x004, {0, 0x20, 0, 0, 0, 0, 128, 3}, 1, {}},
    {"receive error passive", 0x004, {0, 0x10}, 1, {}},
    {"back to error active", 0x004, {0, 0x40, 0, 0, 0, 0, 90, 0}, 0, {}},
    {"restarted", 0x100, {}, 0, {}},
    {"warning levels with counters",
     0x004 | 0x200,
     {0, 0x0c, 0, 0, 0, 0, 97, 101},
     std::nullopt,
     {{kQtBusControllerProblem,
       "Controller problem: receive error warning level reached, transmit error warning level reached "
       "(error counters: transmit 97, receive 101)"}}},
    {"overflow, short payload",
     0x004,
     {0, 0x01},
     std::nullopt,
     {{kQtBusControllerProblem, "Controller problem: receive buffer overflow"}}},
    {"unspecified controller problem",
     0x004,
     {0, 0},
     std::nullopt,
     {{kQtBusControllerProblem, "Controller problem: unspecified"}}},
    {"passive and warning together",
     0x004,
     {0, 0x28},
     1,
     {{kQtBusControllerProblem, "Controller problem: transmit error warning level reached"}}},
    {"no acknowledgement",
     0x020,
     {},
     std::nullopt,
     {{kQtBusNoAck, "No acknowledgement received on transmission (no other node on the bus?)"}}},
    {"protocol violation with bus error folded in",
     0x008 | 0x080,
     {0, 0, 0x04, 0x19},
     std::nullopt,
     {{kQtBusProtocolViolation, "Protocol violation: bit stuffing error at ACK slot"}}},
    {"protocol violation, two kinds, unknown place",
     0x008,
     {0, 0, 0x81, 0x55},
     std::nullopt,
     {{kQtBusProtocolViolation, "Protocol violation: single bit error, error while transmitting"}}},
    {"protocol violation unspecified",
     0x008,
     {},
     std::nullopt,
     {{kQtBusProtocolViolation, "Protocol violation: unspecified"}}},
    {"bus error alone", 0x080, {}, std::nullopt, {{kQtBusBusError, "Bus error"}}},
    {"lost arbitration", 0x002, {5}, std::nullopt, {{kQtBusLostArbitration, "Lost arbitration at bit 5"}}},
    {"transmission time-out", 0x001, {}, std::nullopt, {{kQtBusTxTimeout, "Transmission timed out"}}},
    {"transceiver",
     0x010,
     {0, 0, 0, 0, 0x04},
     std::nullopt,
     {{kQtBusTransceiverProblem, "Transceiver problem, status 0x04"}}},
    {"bus off after no ack, with counters",
     0x020 | 0x040 | 0x200,
     {0, 0, 0, 0, 0, 0, 255, 0},
     1,
     {{kQtBusNoAck,
       "No acknowledgement received on transmission (no other node on the bus?) (error counters: transmit "
       "255, "
       "receive 0)"},
      {kQtBusBusOff,
       "Bus off: the controller stopped taking part in bus traffic (error counters: transmit 255, receive "
       "0)"}}},
};

TEST(ErrorFrameDecoderTest, DecodesTheTable)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // data() of an empty vector may be null, so the empty rows also pass a possibly null
        // pointer with a size of zero.
        const ErrorFrameReport report = DecodeErrorFrame(row.errorClass, row.data.data(), row.data.size());
        EXPECT_EQ(report.passive, row.passive);
        EXPECT_EQ(report.errors, row.errors);
    }
}

TEST(ErrorFrameDecoderTest, NullPayloadReadsAsZeros)
{
    // A null pointer with length 8 gives the same unspecified controller problem as the row with
    // two zero bytes.
    const ErrorFrameReport report = DecodeErrorFrame(0x004, nullptr, 8);
    EXPECT_EQ(report.errors,
              (std::vector<BusErrorReport>{{kQtBusControllerProblem, "Controller problem: unspecified"}}));
}

TEST(ErrorFrameDecoderTest, EveryNumberHasADefaultText)
{
    for (const Row& row : kRows) {
        for (const BusErrorReport& error : row.errors)
            EXPECT_TRUE(QtBusDefaultText(error.number)) << error.number;
    }
    // kQtBusBitRateNotSet comes out of no row, so it is checked on its own.
    EXPECT_TRUE(QtBusDefaultText(kQtBusBitRateNotSet));
    // A number with no default text gets a false result.
    EXPECT_FALSE(QtBusDefaultText(0x7777));
}

}  // namespace
}  // namespace orvane

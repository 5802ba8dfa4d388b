// Frame bit lengths, the bus meter and the status line's rates and load against frames of known
// lengths on a scripted clock.
#include <gtest/gtest.h>

#include "traffic/BusMeter.h"
#include "traffic/BusRates.h"
#include "traffic/FrameBits.h"

namespace orvane {
namespace {

using namespace std::chrono_literals;

// Classic nominal lengths are 47 bits plus 8 per byte for standard ids and 67 plus 8 per byte for
// extended ids. A dlc above 8 counts as 8 (15 gives 111), and -1 counts as 0. A remote frame
// counts no data whatever its dlc.
TEST(FrameBits, NominalAndWorstCaseLengths)
{
    struct Case {
        IdFormat format;
        bool remote;
        int dlc;
        int nominal;
        int worstCase;
    };
    const Case cases[] = {
        {IdFormat::Standard, false, 0, 47, 55},   {IdFormat::Standard, false, 1, 55, 65},
        {IdFormat::Standard, false, 8, 111, 135}, {IdFormat::Standard, false, 15, 111, 135},
        {IdFormat::Standard, true, 8, 47, 55},    {IdFormat::Standard, false, -1, 47, 55},
        {IdFormat::Extended, false, 0, 67, 80},   {IdFormat::Extended, false, 8, 131, 160},
        {IdFormat::Extended, true, 4, 67, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "extended " << (c.format == IdFormat::Extended) << " remote "
                                        << c.remote << " dlc " << c.dlc);
        EXPECT_EQ(NominalFrameBits(c.format, c.remote, c.dlc), c.nominal);
        EXPECT_EQ(WorstCaseFrameBits(c.format, c.remote, c.dlc), c.worstCase);
    }
}

// A received or sent frame counts by its own format: the FD frames' fields (stuff count, the longer
// CRC above 16 bytes, the FD control bits) at the nominal rate, their length from the FD DLC code.
TEST(FrameBits, EachFrameCountsByItsFormat)
{
    struct Case {
        const char* what;
        std::uint8_t format;
        std::uint8_t rtr;
        std::uint8_t dlc;
        int nominal;
    };
    // The FD base is 56 bits up to 16 bytes and 60 bits from 20 bytes on; an extended id adds 19.
    // DLC codes 9 to 15 stand for 12 to 64 bytes, so code 10 adds 128 data bits. The rate-switch
    // and error-state flags do not change the count.
    const Case cases[] = {
        {"base, 8 bytes", 0, 0, 8, 111},
        {"base remote request", 0, 1, 8, 47},
        {"extended, 8 bytes", kFrameExtended, 0, 8, 131},
        {"extended remote request", kFrameExtended, 1, 3, 67},
        {"FD, no bytes", kFrameFd, 0, 0, 56},
        {"FD, 8 bytes", kFrameFd, 0, 8, 56 + 64},
        {"FD, 16 bytes (code 10): still the short CRC", kFrameFd | kFrameBitRateSwitch, 0, 10, 56 + 128},
        {"FD, 20 bytes (code 11): the long CRC", kFrameFd, 0, 11, 60 + 160},
        {"FD, 64 bytes", kFrameFd | kFrameBitRateSwitch | kFrameErrorState, 0, 15, 60 + 512},
        {"FD extended, 64 bytes", kFrameFd | kFrameExtended, 0, 15, 79 + 512},
        {"FD extended, 12 bytes", kFrameFd | kFrameExtended, 0, 9, 75 + 96},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CanFrame frame;
        frame.format = c.format;
        frame.rtr = c.rtr;
        frame.dlc = c.dlc;
        frame.cobId = 0x123;
        frame.extendedId = 0x1abcdef0;
        EXPECT_EQ(NominalFrameBits(frame), c.nominal);
        // The meter must count exactly NominalFrameBits for both received and sent frames.
        BusMeter meter;
        meter.CountReceived(frame);
        meter.CountSent(frame);
        EXPECT_EQ(meter.Totals().bitsReceived, static_cast<std::uint64_t>(c.nominal));
        EXPECT_EQ(meter.Totals().bitsSent, static_cast<std::uint64_t>(c.nominal));
    }
}

// A standard-id frame with no data bytes set, which is enough for counting bits.
CanFrame Frame(int dlc, bool remote = false)
{
    CanFrame frame;
    frame.cobId = 0x185;
    frame.dlc = static_cast<std::uint8_t>(dlc);
    frame.rtr = remote ? 1 : 0;
    return frame;
}

TEST(BusMeter, CountsFramesBitsErrorsAndStatus)
{
    BusMeter meter;
    EXPECT_EQ(meter.Status(), BusStatus::Unknown);
    meter.CountReceived(Frame(8));        // 111 bits
    meter.CountReceived(Frame(8, true));  // 47: a remote frame carries no data
    meter.CountSent(Frame(4));            // 79
    meter.CountErrorFrame();
    meter.SetStatus(BusStatus::Passive);
    const BusTotals totals = meter.Totals();
    EXPECT_EQ(totals.framesReceived, 2u);
    // 111 + 47 = 158.
    EXPECT_EQ(totals.bitsReceived, 158u);
    EXPECT_EQ(totals.framesSent, 1u);
    EXPECT_EQ(totals.bitsSent, 79u);
    EXPECT_EQ(totals.errorFrames, 1u);
    EXPECT_EQ(meter.Status(), BusStatus::Passive);
}

// 1000 eight-byte frames received and 125 empty ones sent each second at 125 kbit/s:
// (1000 x 111 + 125 x 47) / 125000 = 93.5 %.
TEST(BusRates, RatesAndLoadOverTheLastSecond)
{
    BusMeter meter;
    BusRates rates;
    const auto start = BusRates::Clock::time_point{} + 100s;
    // With no earlier sample to compare against, rates read zero and load stays unset.
    BusFigures figures = rates.Sample(meter.Totals(), meter.Status(), start, 125000);
    EXPECT_EQ(figures.framesReceivedPerSecond, 0.0);
    EXPECT_FALSE(figures.loadPercent) << "no load before a second sample";

    // Eight quarter-second steps: 250 received frames each gives 1000 per second, and 31 sent per
    // step plus one extra every fourth step gives 125 per second.
    for (int step = 1; step <= 8; ++step) {
        for (int i = 0; i < 250; ++i) meter.CountReceived(Frame(8));
        for (int i = 0; i < 31; ++i) meter.CountSent(Frame(0));
        if (step % 4 == 0) meter.CountSent(Frame(0));  // 125 per second
        figures = rates.Sample(meter.Totals(), meter.Status(), start + step * 250ms, 125000);
    }
    EXPECT_DOUBLE_EQ(figures.framesReceivedPerSecond, 1000.0);
    EXPECT_DOUBLE_EQ(figures.framesSentPerSecond, 125.0);
    ASSERT_TRUE(figures.loadPercent);
    EXPECT_NEAR(*figures.loadPercent, 93.5, 1e-9);

    // The bus goes quiet: a second later the figures read zero, not the old average.
    for (int step = 9; step <= 13; ++step)
        figures = rates.Sample(meter.Totals(), meter.Status(), start + step * 250ms, 125000);
    EXPECT_EQ(figures.framesReceivedPerSecond, 0.0);
    EXPECT_NEAR(*figures.loadPercent, 0.0, 1e-9);
}

TEST(BusRates, UnknownBitRateAndNewMeterAndClockGoingBack)
{
    BusRates rates;
    BusTotals totals;
    const auto start = BusRates::Clock::time_point{} + 10s;
    // A bit rate of 0 leaves load unset, but frame rates are still worked out: 500 frames in 0.5 s
    // gives 1000 per second.
    rates.Sample(totals, BusStatus::Ok, start, 0);
    totals.framesReceived = 500;
    totals.bitsReceived = 500 * 111;
    BusFigures figures = rates.Sample(totals, BusStatus::Ok, start + 500ms, 0);
    EXPECT_DOUBLE_EQ(figures.framesReceivedPerSecond, 1000.0);
    EXPECT_FALSE(figures.loadPercent) << "the interface's own bit rate is not known";

    // Totals that went down belong to a new meter: no negative or huge rates.
    totals.framesReceived = 10;
    totals.bitsReceived = 10 * 111;
    // Totals below the last sample are treated as a new meter, so the rate reads zero instead of a
    // huge value from unsigned wrap.
    figures = rates.Sample(totals, BusStatus::Ok, start + 1s, 250000);
    EXPECT_EQ(figures.framesReceivedPerSecond, 0.0);
    // A sample taken earlier than the last one also reads zero rather than a negative rate.
    figures = rates.Sample(totals, BusStatus::Ok, start + 900ms, 250000);
    EXPECT_EQ(figures.framesReceivedPerSecond, 0.0);
}

TEST(BusRates, StatusLineText)
{
    BusFigures figures;
    // With default figures, load and bus state print as "-".
    EXPECT_EQ(FormatBusFigures(figures),
              "Received: 0 frames/s   Sent: 0 frames/s   Bus load: -   Error frames: 0   Bus: -");
    // Rates print as whole numbers (1234.4 becomes 1234 and 12.6 becomes 13) and load to one
    // decimal (37.46 becomes 37.5). Passive prints as "error passive".
    figures.framesReceivedPerSecond = 1234.4;
    figures.framesSentPerSecond = 12.6;
    figures.loadPercent = 37.46;
    figures.errorFrames = 3;
    figures.status = BusStatus::Passive;
    EXPECT_EQ(FormatBusFigures(figures),
              "Received: 1234 frames/s   Sent: 13 frames/s   Bus load: 37.5 %   Error frames: 3   Bus: error "
              "passive");
    figures.status = BusStatus::Lost;
    EXPECT_NE(FormatBusFigures(figures).find("Bus: lost"), std::string::npos);
}

}  // namespace
}  // namespace orvane

// The moving inputs of the simulated TOVA node.
#include <gtest/gtest.h>

#include "sim/TovaSignals.h"

namespace orvane::sim {
namespace {

using namespace std::chrono_literals;

TEST(TovaSignalsTest, SameSeedSameSignalsOtherSeedOtherSignals)
{
    // a and b share a seed; c has another.
    const TovaSignals a(1), b(1), c(2);
    int differ = 0;
    for (int ch = 0; ch < 64; ++ch) {
        for (SimTime t : {SimTime{0}, SimTime{1234567}, SimTime{98765432}}) {
            EXPECT_EQ(a.Fraction(ch, t), b.Fraction(ch, t));
            // 64 channels at 3 times give 192 comparisons, of which more than 150 must differ
            // between the seeds.
            differ += a.Fraction(ch, t) != c.Fraction(ch, t);
        }
    }
    EXPECT_GT(differ, 150);
    EXPECT_EQ(a.DigitalInputs(3s), b.DigitalInputs(3s));
}

TEST(TovaSignalsTest, SignalsMoveOverTime)
{
    const TovaSignals s(1);
    for (int ch = 0; ch < 64; ++ch) {
        // Starting inverted so the first sample sets both.
        double low = 1, high = -1;
        for (SimTime t{0}; t < 60s; t += 500ms) {
            low = std::min(low, s.Fraction(ch, t));
            high = std::max(high, s.Fraction(ch, t));
        }
        EXPECT_GT(high - low, 0.3) << ch;
    }
    std::uint16_t seen = 0;
    for (SimTime t{0}; t < 60s; t += 100ms)
        seen |= static_cast<std::uint16_t>(s.DigitalInputs(t) ^ s.DigitalInputs(0s));
    EXPECT_EQ(seen, 0xFFFF);  // every digital input toggles
}

TEST(TovaSignalsTest, SamplesStayWithinTheRangeAndModeChosen)
{
    const TovaSignals s(3);
    const struct {
        int range;
        std::int32_t fullScale;
    } ranges[] = {{0, 100000}, {1, 55000}, {2, 25000}, {3, 1000000}, {4, 5000000}, {5, 2500000}};
    for (const auto& r : ranges) {
        EXPECT_EQ(TovaSignals::FullScaleMicrovolts(r.range), r.fullScale);
        for (int ch = 0; ch < 64; ch += 7) {
            for (SimTime t{0}; t < 30s; t += 1s) {
                // The last argument is 0 for bipolar and 1 for unipolar.
                const TovaSample bipolar = s.Sample(ch, t, r.range, 0);
                const TovaSample unipolar = s.Sample(ch, t, r.range, 1);
                ASSERT_LE(std::abs(bipolar.microvolts), r.fullScale);
                ASSERT_GE(unipolar.microvolts, 0);
                ASSERT_LE(unipolar.microvolts, r.fullScale);
                // Counts follow the voltage: offset binary when bipolar, straight when unipolar.
                const double f = s.Fraction(ch, t);
                // Counts map the fraction -1..1 onto 0..65535 the same way in both modes, e.g. f =
                // 0 gives 32767.5.
                ASSERT_NEAR(bipolar.counts, (f + 1) / 2 * 65535, 1.0);
                ASSERT_NEAR(unipolar.counts, (f + 1) / 2 * 65535, 1.0);
                // Bipolar microvolts scale the fraction directly, e.g. f = 0.5 on range 2 gives
                // 12500.
                ASSERT_NEAR(bipolar.microvolts, f * r.fullScale, 1.0);
            }
        }
    }
}

}  // namespace
}  // namespace orvane::sim

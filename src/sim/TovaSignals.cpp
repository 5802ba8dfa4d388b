/*
 * Generates replayable input signals by hashing the seed with a channel or input number and, for
 * noise, a 10 ms time step. The constructor draws each channel's offset, amplitude, period and
 * phase and each digital input's period once. After that the queries compute values from time
 * alone and change no state.
 */
#include "sim/TovaSignals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane::sim {

namespace {

constexpr double kNoise = 0.002;
constexpr std::int64_t kNoiseStepUs = 10000;

// A fixed add, then xor-shift and multiply steps, so nearby inputs give unrelated outputs.
std::uint64_t Mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A value in [0, 1) drawn from the hash of its arguments.
double Unit(std::uint64_t seed, std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t h = Mix(Mix(Mix(seed) ^ a) ^ b);
    // The top 53 bits scaled by 2^-53 give a double in [0, 1).
    return static_cast<double>(h >> 11) * 0x1.0p-53;
}

}  // namespace

TovaSignals::TovaSignals(std::uint64_t seed) : seed_(seed)
{
    for (std::uint64_t ch = 0; ch < channels_.size(); ++ch) {
        // Offset in [-0.3, 0.3), amplitude in [0.2, 0.6), period in [5, 60) s, phase in [0, 2π);
        // peaks can pass ±1 and are clamped in Fraction.
        channels_[ch] = {Unit(seed, ch, 1) * 0.6 - 0.3, 0.2 + Unit(seed, ch, 2) * 0.4,
                         5.0 + Unit(seed, ch, 3) * 55.0, Unit(seed, ch, 4) * 2 * std::numbers::pi};
    }
    for (std::uint64_t bit = 0; bit < digitalPeriodsUs_.size(); ++bit) {
        // Keys 100 + bit with b = 5 differ from every channel draw; periods fall in [2, 20) s.
        digitalPeriodsUs_[bit] = 2000000 + static_cast<std::int64_t>(Unit(seed, 100 + bit, 5) * 18000000.0);
    }
}

double TovaSignals::Fraction(int channel, SimTime t) const
{
    const Channel& c = channels_[static_cast<std::size_t>(channel) % channels_.size()];
    const double seconds = std::chrono::duration<double>(t).count();
    // Noise holds for each 10 ms step; the key 1000 + channel keeps it apart from the
    // constructor's draws.
    const auto step = static_cast<std::uint64_t>(t.count() / kNoiseStepUs);
    const double noise = (Unit(seed_, 1000 + static_cast<std::uint64_t>(channel), step) * 2 - 1) * kNoise;
    const double v =
        c.offset + c.amplitude * std::sin(2 * std::numbers::pi * seconds / c.periodSeconds + c.phase);
    return std::clamp(v + noise, -1.0, 1.0);
}

TovaSample TovaSignals::Sample(int channel, SimTime t, int rangeCode, int mode) const
{
    const double f = Fraction(channel, t);
    const double fullScale = FullScaleMicrovolts(rangeCode);
    const double position = mode == 1 ? (f + 1) / 2 : f;  // unipolar maps the swing onto 0..full scale
    TovaSample s;
    s.microvolts = static_cast<std::int32_t>(std::lround(position * fullScale));
    // Bipolar counts are offset binary, so f = 0 gives lround(32767.5) = 32768. Unipolar counts
    // follow position, so f = -1 gives 0 µV and 0 counts.
    const double countsFraction = mode == 1 ? position : (f + 1) / 2;
    s.counts = static_cast<std::uint16_t>(std::lround(countsFraction * 65535.0));
    return s;
}

std::uint16_t TovaSignals::DigitalInputs(SimTime t) const
{
    std::uint16_t word = 0;
    for (std::size_t bit = 0; bit < digitalPeriodsUs_.size(); ++bit) {
        // The shift of bit/16 of a period staggers inputs with equal periods. The bit is set in
        // every odd-numbered period of t + shift, so it toggles at each multiple.
        const std::int64_t shift = digitalPeriodsUs_[bit] * static_cast<std::int64_t>(bit) / 16;
        if (((t.count() + shift) / digitalPeriodsUs_[bit]) % 2 == 1)
            word |= static_cast<std::uint16_t>(1u << bit);
    }
    return word;
}

std::int32_t TovaSignals::FullScaleMicrovolts(int rangeCode)
{
    static constexpr std::array<std::int32_t, 6> kFullScale{100000, 55000, 25000, 1000000, 5000000, 2500000};
    return (rangeCode >= 0 && rangeCode < 6) ? kFullScale[static_cast<std::size_t>(rangeCode)] : 5000000;
}

}  // namespace orvane::sim

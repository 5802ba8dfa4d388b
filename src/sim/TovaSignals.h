// The moving inputs of a simulated TOVA node: 64 analog channels and 16 digital inputs.
//
// Every value is a pure function of the seed, the channel and the bus time, so a node replays the
// same signals in every run. Each analog channel is an offset plus a slow sine (period 5 to 60 s)
// plus a little noise that changes every 10 ms, expressed as a fraction of the ADC range; each
// digital input toggles with a period of its own (2 to 20 s).
//
// Immutable after construction; safe to share.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sim/SimNode.h"

namespace orvane::sim {

// One converted analog sample.
struct TovaSample {
    std::int32_t microvolts = 0;
    std::uint16_t counts = 0;  // 16-bit ADC counts (offset binary when bipolar)
};

// What the node's inputs read at one moment: the digital word and the active analog channels
// (channel 0 first).
struct TovaInputs {
    std::uint16_t digital = 0;
    std::vector<TovaSample> analog;
};

class TovaSignals {
public:
    explicit TovaSignals(std::uint64_t seed);

    // Input of a channel (0..63) at time t as a fraction of full scale, -1 to 1.
    double Fraction(int channel, SimTime t) const;
    // The channel converted with an ADC range code (0..5) and mode (0 bipolar, 1 unipolar).
    TovaSample Sample(int channel, SimTime t, int rangeCode, int mode) const;
    // The 16 digital inputs, input 1 in bit 0.
    std::uint16_t DigitalInputs(SimTime t) const;

    // Full scale of a range code in µV (100mV, 55mV, 25mV, 1V, 5V, 2.5V); 5V for unknown codes.
    static std::int32_t FullScaleMicrovolts(int rangeCode);

private:
    struct Channel {
        double offset;
        double amplitude;
        double periodSeconds;
        double phase;
    };

    std::uint64_t seed_;
    std::array<Channel, 64> channels_{};
    std::array<std::int64_t, 16> digitalPeriodsUs_{};
};

}  // namespace orvane::sim

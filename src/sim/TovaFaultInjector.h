// Applies a simulated TOVA node's fault settings: lost answers, chosen aborts and upload answers,
// latency, silence.
//
// Not thread-safe: owned by one TovaNode and used only on the bus thread that drives it.
#pragma once

#include <cstdint>
#include <optional>
#include <random>

#include "sim/TovaConfig.h"

namespace orvane::sim {

class TovaFaultInjector {
public:
    TovaFaultInjector(TovaFaults faults, std::uint64_t seed);

    // The settings; changes apply from the next frame on.
    TovaFaults& Faults() { return faults_; }
    const TovaFaults& Faults() const { return faults_; }

    // Called once per answer about to be sent: true when this one is lost.
    bool LoseAnswer();
    // The abort code chosen for an entry, if any.
    std::optional<std::uint32_t> AbortFor(std::uint16_t index, std::uint8_t sub) const;
    // The answer chosen for an upload of an entry, if any.
    std::optional<TovaFaults::ForcedAnswer> AnswerFor(std::uint16_t index, std::uint8_t sub) const;

private:
    TovaFaults faults_;
    std::uint64_t answers_ = 0;
    std::mt19937_64 random_;
};

}  // namespace orvane::sim

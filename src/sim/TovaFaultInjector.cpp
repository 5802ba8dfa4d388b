/*
 * Decides for each answer whether it is lost, using a drop-every-Nth count and a seeded random
 * draw. It also looks up chosen aborts and upload answers by (index, sub).
 */
#include "sim/TovaFaultInjector.h"

#include <utility>

namespace orvane::sim {

TovaFaultInjector::TovaFaultInjector(TovaFaults faults, std::uint64_t seed)
    : faults_(std::move(faults)), random_(seed ^ 0x5DEECE66Dull)
{
}

bool TovaFaultInjector::LoseAnswer()
{
    ++answers_;
    // Draw on every answer so that the losses depend only on the seed and the answer count.
    const double draw = static_cast<double>(random_() >> 11) * 0x1.0p-53;
    // With dropEveryNth 3, answers 3, 6 and 9 are lost whatever the draw.
    if (faults_.dropEveryNth > 0 && answers_ % static_cast<std::uint64_t>(faults_.dropEveryNth) == 0)
        return true;
    return draw < faults_.dropProbability;
}

std::optional<std::uint32_t> TovaFaultInjector::AbortFor(std::uint16_t index, std::uint8_t sub) const
{
    const auto it = faults_.abortOn.find({index, sub});
    if (it == faults_.abortOn.end()) return std::nullopt;
    return it->second;
}

std::optional<TovaFaults::ForcedAnswer> TovaFaultInjector::AnswerFor(std::uint16_t index,
                                                                     std::uint8_t sub) const
{
    const auto it = faults_.answerOn.find({index, sub});
    if (it == faults_.answerOn.end()) return std::nullopt;
    return it->second;
}

}  // namespace orvane::sim

// One analog sample of a TOVA node read from its transmit PDOs: PDO 2 (0x280 + node, DLC 4) holds
// the channel in byte 0 and the ADC counts in bytes 2-3, PDO 3 (0x380 + node, DLC 6) the channel
// and the voltage in µV, signed, in bytes 2-5; both little-endian.
//
// Thread rule: pure function.
#pragma once

#include <cstdint>
#include <optional>

#include "traffic/CanFrame.h"

namespace orvane {

enum class TovaSampleSource { Counts, Microvolts };

struct TovaChannelSample {
    int channel = 0;
    std::int32_t value = 0;
};

// The sample a frame carries for node and source; none for any other frame, a remote request, a
// DLC other than the PDO's, or a channel outside 0 to 63.
std::optional<TovaChannelSample> ReadTovaSample(const CanFrame& frame, int node, TovaSampleSource source);

}  // namespace orvane

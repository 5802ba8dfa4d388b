/*
 * Decodes one sample frame from a TOVA node. The source picks the COB-ID and DLC the frame must
 * carry; a frame that differs in either, or is a remote request, is refused. The channel byte is
 * then bounds-checked before the value bytes are joined.
 */
#include "device/TovaChannelSample.h"

#include "canopen/FunctionCodes.h"
#include "device/TovaObjectMap.h"

namespace orvane {

std::optional<TovaChannelSample> ReadTovaSample(const CanFrame& frame, int node, TovaSampleSource source)
{
    const bool counts = source == TovaSampleSource::Counts;
    const int cobId = (counts ? kCobTpdo2 : kCobTpdo3) + node;
    const int dlc = counts ? 4 : 6;
    if (frame.cobId != cobId || frame.rtr != 0 || frame.dlc != dlc) return std::nullopt;
    TovaChannelSample sample;
    sample.channel = frame.data[0];
    if (sample.channel >= tova::kChannels) return std::nullopt;
    // Byte 1 is never read. Bytes 2 and 3 form the low 16 bits of both kinds of value.
    const std::uint32_t low = frame.data[2] | static_cast<std::uint32_t>(frame.data[3]) << 8;
    if (counts) {
        // Counts are taken as unsigned 16 bits, so they range from 0 to 65535 and are never
        // negative; bytes FF FF give 65535.
        sample.value = static_cast<std::int32_t>(low);
    } else {
        const std::uint32_t raw = low | static_cast<std::uint32_t>(frame.data[4]) << 16 |
                                  static_cast<std::uint32_t>(frame.data[5]) << 24;
        // The cast makes bit 31 the sign, so bytes 00 00 00 80 give -2147483648.
        sample.value = static_cast<std::int32_t>(raw);
    }
    return sample;
}

}  // namespace orvane

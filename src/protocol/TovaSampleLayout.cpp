/*
 * Builds and reads the TOVA analog sample frames. One shared helper lays out the channel byte and
 * the little-endian value bytes for either PDO. ReadTovaSample accepts a frame only when its
 * COB-ID, remote flag and DLC match the chosen source, then reads the channel and value through
 * the header's byte accessors.
 */
#include "protocol/TovaSampleLayout.h"

#include "protocol/TovaObjectMap.h"

namespace orvane {

namespace tova {

namespace {

CanFrame SampleFrame(int cob, int node, int dlc, int channel, std::uint32_t value)
{
    CanFrame frame;
    frame.cobId = static_cast<std::uint16_t>(cob + node);
    frame.dlc = static_cast<std::uint8_t>(dlc);
    frame.data[kSampleChannelByte] = static_cast<std::uint8_t>(channel);
    // The value fills bytes 2 up to the DLC, lowest byte first, so counts (DLC 4) take two bytes
    // and microvolts (DLC 6) four; e.g. 0x1234 gives byte 2 = 0x34 and byte 3 = 0x12.
    for (int i = 0; i < dlc - kSampleValueByte; ++i)
        frame.data[kSampleValueByte + i] = static_cast<std::uint8_t>(value >> (8 * i));
    return frame;
}

}  // namespace

CanFrame CountsFrame(int node, int channel, std::uint16_t counts)
{
    return SampleFrame(kCountsCob, node, kCountsDlc, channel, counts);
}

CanFrame MicrovoltsFrame(int node, int channel, std::int32_t microvolts)
{
    // The cast keeps the two's-complement bits, so -1 µV goes out as FF FF FF FF.
    return SampleFrame(kMicrovoltsCob, node, kMicrovoltsDlc, channel, static_cast<std::uint32_t>(microvolts));
}

}  // namespace tova

std::optional<TovaChannelSample> ReadTovaSample(const CanFrame& frame, int node, TovaSampleSource source)
{
    const bool counts = source == TovaSampleSource::Counts;
    const int cobId = (counts ? tova::kCountsCob : tova::kMicrovoltsCob) + node;
    const int dlc = counts ? tova::kCountsDlc : tova::kMicrovoltsDlc;
    if (frame.cobId != cobId || frame.rtr != 0 || frame.dlc != dlc) return std::nullopt;
    TovaChannelSample sample;
    sample.channel = tova::SampleChannel(frame);
    if (sample.channel >= tova::kChannels) return std::nullopt;
    // The four microvolt bytes are cast back to signed, which restores negative values; counts fit
    // in int32 unchanged.
    sample.value = counts ? static_cast<std::int32_t>(tova::SampleCounts(frame))
                          : static_cast<std::int32_t>(tova::SampleMicrovoltBits(frame));
    return sample;
}

}  // namespace orvane

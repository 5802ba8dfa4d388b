// The analog samples a TOVA node sends in its transmit PDOs: PDO 2 (0x280 + node, DLC 4) holds the
// channel in byte 0 and the ADC counts in bytes 2-3, PDO 3 (0x380 + node, DLC 6) the channel and the
// voltage in µV, signed, in bytes 2-5; both little-endian. The decoder, the plots and the simulated
// node all read and write them through this layout.
//
// Thread rule: constants and pure functions.
#pragma once

#include <cstdint>
#include <optional>

#include "protocol/FunctionCodes.h"
#include "traffic/CanFrame.h"

namespace orvane {

namespace tova {

inline constexpr int kCountsCob = kCobTpdo2;  // + node
inline constexpr int kCountsDlc = 4;
inline constexpr int kMicrovoltsCob = kCobTpdo3;  // + node
inline constexpr int kMicrovoltsDlc = 6;
inline constexpr int kSampleChannelByte = 0;
inline constexpr int kSampleValueByte = 2;

// The value bytes of a sample frame as they stand (the frame's DLC is not looked at).
constexpr int SampleChannel(const CanFrame& frame)
{
    return frame.data[kSampleChannelByte];
}
constexpr std::uint16_t SampleCounts(const CanFrame& frame)
{
    return static_cast<std::uint16_t>(frame.data[kSampleValueByte] | frame.data[kSampleValueByte + 1] << 8);
}
constexpr std::uint32_t SampleMicrovoltBits(const CanFrame& frame)
{
    return SampleCounts(frame) | static_cast<std::uint32_t>(frame.data[kSampleValueByte + 2]) << 16 |
           static_cast<std::uint32_t>(frame.data[kSampleValueByte + 3]) << 24;
}

// The sample frames a node sends: channel and value in their bytes, the other bytes 0.
CanFrame CountsFrame(int node, int channel, std::uint16_t counts);
CanFrame MicrovoltsFrame(int node, int channel, std::int32_t microvolts);

}  // namespace tova

enum class TovaSampleSource { Counts, Microvolts };

struct TovaChannelSample {
    int channel = 0;
    std::int32_t value = 0;
};

// The sample a frame carries for node and source; none for any other frame, a remote request, a
// DLC other than the PDO's, or a channel outside 0 to 63.
std::optional<TovaChannelSample> ReadTovaSample(const CanFrame& frame, int node, TovaSampleSource source);

}  // namespace orvane

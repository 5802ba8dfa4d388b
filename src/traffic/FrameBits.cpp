#include "traffic/FrameBits.h"

#include <algorithm>

namespace orvane {

namespace {

// Bits after the CRC, never stuffed: CRC delimiter, acknowledge slot and delimiter, end of frame
// and intermission.
constexpr int kUnstuffedTailBits = 1 + 1 + 1 + 7 + 3;

int DataBits(bool remote, int dlc)
{
    return remote ? 0 : 8 * std::clamp(dlc, 0, 8);
}

int BaseBits(IdFormat format)
{
    return format == IdFormat::Extended ? kExtendedFrameBits : kStandardFrameBits;
}

int FdFrameBits(IdFormat format, int length)
{
    const int base = format == IdFormat::Extended ? kFdExtendedFrameBits : kFdStandardFrameBits;
    return base + (length > 16 ? kFdLongCrcExtraBits : 0) + 8 * length;
}

}  // namespace

int NominalFrameBits(IdFormat format, bool remote, int dlc)
{
    return BaseBits(format) + DataBits(remote, dlc);
}

int WorstCaseFrameBits(IdFormat format, bool remote, int dlc)
{
    const int nominal = NominalFrameBits(format, remote, dlc);
    const int stuffed = nominal - kUnstuffedTailBits;
    // After the first bit, every fourth one can force a stuff bit in the worst case.
    return nominal + (stuffed - 1) / 4;
}

int NominalFrameBits(const CanFrame& frame)
{
    const IdFormat format = (frame.format & kFrameExtended) != 0 ? IdFormat::Extended : IdFormat::Standard;
    if ((frame.format & kFrameFd) != 0) return FdFrameBits(format, FrameLength(frame));
    return NominalFrameBits(format, frame.rtr != 0, frame.dlc);
}

}  // namespace orvane

// Checks the trace file fuzz targets share: a frame read from a file must be one the bus can
// carry, and a frame written out and read back must be the same frame.
#pragma once

#include <cstdlib>

#include "traffic/CanFrame.h"

namespace orvane::fuzz {

inline void Check(bool condition)
{
    if (!condition) std::abort();
}

// An 11-bit or 29-bit identifier (the other field 0), a DLC in range, no remote FD frame.
inline void CheckCarriable(const CanFrame& frame)
{
    Check(frame.dlc <= 15);
    if ((frame.format & kFrameExtended) != 0)
        Check(frame.extendedId <= 0x1FFFFFFF && frame.cobId == 0);
    else
        Check(frame.cobId <= 0x7FF && frame.extendedId == 0);
    Check((frame.format & kFrameFd) == 0 || frame.rtr == 0);
}

// All but the time.
inline bool SameFrame(const CanFrame& a, const CanFrame& b)
{
    return a.cobId == b.cobId && a.rtr == b.rtr && a.dlc == b.dlc && a.data == b.data &&
           a.format == b.format && a.extendedId == b.extendedId && a.fdData == b.fdData;
}

}  // namespace orvane::fuzz

// Feeds arbitrary bytes to the candump log reader as a file's text.
//
// Checks: the reader comes back whatever the text; every frame it gives is a frame the bus can
// carry (11-bit or 29-bit id, DLC in range, no remote FD frame); written out as a line, a frame
// reads back as the same frame and the same line; the position never passes the size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "trace/CandumpLog.h"
#include "trace/TraceFileInput.h"

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

bool SameFrame(const orvane::CanFrame& a, const orvane::CanFrame& b)
{
    return a.timeStamp == b.timeStamp && a.cobId == b.cobId && a.rtr == b.rtr && a.dlc == b.dlc &&
           a.data == b.data && a.format == b.format && a.extendedId == b.extendedId && a.fdData == b.fdData;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto reader = ReadCandumpLog(TraceFileInput::FromMemory(text));
    TraceFileEntry entry;
    while (reader->Next(entry)) {
        const CanFrame& frame = entry.frame;
        Check(reader->Position() <= reader->Size());
        Check(frame.dlc <= 15);
        if ((frame.format & kFrameExtended) != 0)
            Check(frame.extendedId <= 0x1FFFFFFF && frame.cobId == 0);
        else
            Check(frame.cobId <= 0x7FF && frame.extendedId == 0);
        Check((frame.format & kFrameFd) == 0 || frame.rtr == 0);
        const std::string line = FormatCandumpLine(frame, "fuzz0");
        Check(line.size() <= kCandumpMaxLine);
        TraceFileEntry back;
        Check(ParseCandumpLine(line, back) == CandumpLineKind::Frame);
        // The line keeps microseconds: stamps below them go.
        CanFrame rounded = frame;
        rounded.timeStamp -= frame.timeStamp % 10;
        if (frame.timeStamp >= kEpochDelta1601Seconds * kTicksPerSecond)
            Check(SameFrame(back.frame, rounded));
        Check(FormatCandumpLine(back.frame, "fuzz0") == line);
    }
    Check(reader->Error().empty());
    return 0;
}

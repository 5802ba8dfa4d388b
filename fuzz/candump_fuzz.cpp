// Feeds arbitrary bytes to the candump log reader as a file's text.
//
// Checks: the reader comes back whatever the text; every frame it gives is a frame the bus can
// carry (11-bit or 29-bit id, DLC in range, no remote FD frame); written out as a line, a frame
// reads back as the same frame and the same line; the position never passes the size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "TraceFuzzChecks.h"
#include "trace/CandumpLog.h"
#include "trace/TraceFileInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace orvane;
    using fuzz::Check;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto reader = ReadCandumpLog(TraceFileInput::FromMemory(text));
    TraceFileEntry entry;
    while (reader->Next(entry)) {
        const CanFrame& frame = entry.frame;
        Check(reader->Position() <= reader->Size());
        fuzz::CheckCarriable(frame);
        const std::string line = FormatCandumpLine(frame, "fuzz0");
        Check(line.size() <= kCandumpMaxLine);
        TraceFileEntry back;
        Check(ParseCandumpLine(line, back) == CandumpLineKind::Frame);
        // The line keeps microseconds: stamps below them go.
        CanFrame rounded = frame;
        rounded.timeStamp -= frame.timeStamp % 10;
        if (frame.timeStamp >= kEpochDelta1601Seconds * kTicksPerSecond)
            Check(back.frame.timeStamp == rounded.timeStamp && fuzz::SameFrame(back.frame, rounded));
        Check(FormatCandumpLine(back.frame, "fuzz0") == line);
    }
    Check(reader->Error().empty());
    return 0;
}

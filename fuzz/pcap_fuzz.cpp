// Feeds arbitrary bytes to the pcap and pcapng readers as a capture file.
//
// Checks: the readers come back whatever the bytes, with a frame, a clean end or a fault naming
// its byte; every frame is one the bus can carry; its SocketCAN record reads back as the same
// frame; the position never passes the size.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "TraceFuzzChecks.h"
#include "trace/PcapFile.h"
#include "trace/TraceFileInput.h"

namespace {

void ReadAll(std::string_view bytes, orvane::TraceFileFormat format)
{
    using namespace orvane;
    using fuzz::Check;
    auto reader = ReadPcap(TraceFileInput::FromMemory(bytes), format);
    TraceFileEntry entry;
    while (reader->Next(entry)) {
        const CanFrame& frame = entry.frame;
        Check(reader->Position() <= reader->Size());
        fuzz::CheckCarriable(frame);
        Check(entry.kind == TraceKind::Received || entry.kind == TraceKind::Sent);
        std::uint8_t record[72];
        const std::size_t size = PutSocketCanRecord(frame, record);
        CanFrame back;
        Check(ReadSocketCanRecord(record, size, back));
        Check(fuzz::SameFrame(back, frame));
    }
    const std::string error = reader->Error();
    Check(error.empty() || error.find(" at byte ") != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ReadAll(bytes, orvane::TraceFileFormat::Pcap);
    ReadAll(bytes, orvane::TraceFileFormat::Pcapng);
    return 0;
}

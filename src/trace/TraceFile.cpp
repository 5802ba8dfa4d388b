/*
 * Tells a trace's format from its first bytes and hands the input to the candump or pcap reader,
 * or creates the output and the writer for the format asked. Errors come back through the caller's
 * string, which the open and create paths clear first.
 */
#include "trace/TraceFile.h"

#include "trace/CandumpLog.h"
#include "trace/PcapFile.h"
#include "trace/TraceFileInput.h"
#include "trace/TraceFileOpen.h"
#include "trace/TraceFileOutput.h"

namespace orvane {

namespace {

constexpr const char* kNotTrace = "not a candump log or capture file";
std::optional<TraceFileFormat> FormatOf(const std::uint8_t* p, std::size_t size)
{
    // The first four bytes, read big-endian, are matched against the pcap magics in either byte
    // order and the pcapng section header; shorter or other input falls through to the text check.
    if (size >= 4) {
        const std::uint32_t magic =
            std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
        switch (magic) {
            case 0xA1B2C3D4:
            case 0xD4C3B2A1:
            case 0xA1B23C4D:
            case 0x4D3CB2A1:
                return TraceFileFormat::Pcap;
            case 0x0A0D0D0A:
                return TraceFileFormat::Pcapng;
            default:
                break;
        }
    }
    std::size_t at = 0;
    while (at < size && (p[at] == ' ' || p[at] == '\t' || p[at] == '\r' || p[at] == '\n')) ++at;
    // Only blanks, or nothing at all, also count as candump, so an empty file is an empty log.
    // Because the window here is 64 bytes, 64 blanks pass as well, and the candump reader judges
    // the rest.
    if (at == size || p[at] == '(') return TraceFileFormat::CandumpLog;
    return std::nullopt;
}

}  // namespace

std::unique_ptr<TraceFileReader> ReadTraceInput(std::unique_ptr<TraceFileInput> input, std::string& error)
{
    const std::size_t seen = input->Ensure(64);
    if (!input->Fault().empty()) {
        error = input->Fault();
        return nullptr;
    }
    const auto format = FormatOf(input->Data(), seen);
    if (!format) {
        error = kNotTrace;
        return nullptr;
    }
    if (*format == TraceFileFormat::CandumpLog) return ReadCandumpLog(std::move(input));
    return ReadPcap(std::move(input), *format);
}

std::unique_ptr<TraceFileReader> OpenTraceFile(const std::string& path, std::string& error)
{
    error.clear();
    auto input = TraceFileInput::OpenFile(path, error);
    if (!input) return nullptr;
    return ReadTraceInput(std::move(input), error);
}

std::unique_ptr<TraceFileWriter> CreateTraceFile(const std::string& path, TraceFileFormat format,
                                                 const std::string& interfaceName, std::string& error)
{
    error.clear();
    auto output = TraceFileOutput::Create(path, error);
    if (!output) return nullptr;
    if (format == TraceFileFormat::CandumpLog) return WriteCandumpLog(std::move(output), interfaceName);
    if (format == TraceFileFormat::Pcapng) return WritePcapng(std::move(output), interfaceName);
    // Plain pcap is refused only after the output was made; dropping it here runs its destructor,
    // which removes the temporary file.
    error = "pcap files are read only; captures are written as pcapng";
    return nullptr;
}

}  // namespace orvane

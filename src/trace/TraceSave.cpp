/*
 * Writes the entries of a store view to a trace file. The format is chosen from the path's suffix,
 * and CreateTraceFile gives a writer. Either the listed entry numbers or every entry from
 * view.First() are walked in order: frames go through Write and notices and errors through
 * WriteNotice. Only a successful Commit marks the result saved; an early return on a stop or a
 * write failure skips Commit.
 */
#include "trace/TraceSave.h"

#include "trace/TraceRowSearch.h"

namespace orvane {

namespace {

// A stop is checked once every 4096 entries, starting with the first.
constexpr std::uint64_t kStopCheck = 4096;

bool WriteEntry(TraceFileWriter& writer, const FrameStoreView& view, std::uint64_t n)
{
    const TraceRecord& record = view.Record(n);
    if (record.kind == TraceKind::Notice || record.kind == TraceKind::Error)
        return writer.WriteNotice(record.timeStamp, view.NoticeText(n), record.kind == TraceKind::Error);
    return writer.Write(view.Frame(n), record.kind);
}

}  // namespace

TraceFileFormat TraceFormatForPath(const std::string& path)
{
    const std::string lower = LowerAscii(path);
    // The suffix test ignores case, so "RUN.PCAPNG" is saved as pcapng.
    return lower.ends_with(".pcapng") ? TraceFileFormat::Pcapng : TraceFileFormat::CandumpLog;
}

TraceSaveResult SaveTrace(const FrameStoreView& view,
                          const std::optional<std::vector<std::uint64_t>>& entries, const std::string& path,
                          const std::string& interfaceName, std::stop_token stop)
{
    TraceSaveResult result;
    std::unique_ptr<TraceFileWriter> writer =
        CreateTraceFile(path, TraceFormatForPath(path), interfaceName, result.error);
    // CreateTraceFile has filled result.error; saved stays false.
    if (writer == nullptr) return result;
    const std::uint64_t count = entries ? entries->size() : view.Size();
    for (std::uint64_t i = 0; i < count; ++i) {
        if (i % kStopCheck == 0 && stop.stop_requested()) {
            result.stopped = true;
            return result;  // the writer goes without Commit: the target stays as it was
        }
        const std::uint64_t n = entries ? (*entries)[i] : view.First() + i;
        // Entry numbers that have left the view are passed over without a write.
        if (n < view.First() || n >= view.End()) continue;
        if (!WriteEntry(*writer, view, n)) {
            result.error = writer->Error();
            return result;
        }
    }
    if (!writer->Commit()) {
        result.error = writer->Error();
        return result;
    }
    result.saved = true;
    result.written = writer->Written();
    // skipped is entries walked minus frames written, so it also counts entries outside the view
    // and notices the writer did not write; min keeps the difference from going below zero.
    result.skipped = count - std::min(count, result.written);
    return result;
}

}  // namespace orvane

/*
 * Drains a reader into a FrameStore and returns the frame count, the skipped count and the first
 * reason reading stopped.
 */
#include "trace/TraceFile.h"
#include "trace/TraceFileOpen.h"

namespace orvane {

namespace {

// Entries read between two looks at the cancel flag.
constexpr int kCancelStride = 4096;

}  // namespace

TraceLoadResult LoadTraceEntries(TraceFileReader& reader, FrameStore& store, const std::atomic<bool>* cancel)
{
    TraceLoadResult result;
    TraceFileEntry entry;
    int stride = 0;
    while (reader.Next(entry)) {
        // The store gets each frame without its port name.
        entry.frame.portName.clear();
        store.Append(entry.frame, entry.kind);
        ++result.frames;
        // The flag is read only once every kCancelStride entries, so up to that many more frames
        // may be stored after cancel is set.
        if (cancel != nullptr && ++stride == kCancelStride) {
            stride = 0;
            if (cancel->load(std::memory_order_relaxed)) {
                result.error = "cancelled";
                break;
            }
        }
    }
    result.skipped = reader.Skipped();
    // A cancel outranks the reader's own error, which is kept only when nothing else was set.
    if (result.error.empty()) result.error = reader.Error();
    return result;
}

TraceLoadResult LoadTraceFile(const std::string& path, FrameStore& store, const std::atomic<bool>* cancel)
{
    TraceLoadResult result;
    auto reader = OpenTraceFile(path, result.error);
    if (!reader) return result;
    return LoadTraceEntries(*reader, store, cancel);
}

}  // namespace orvane

// Trace files: candump logs (the "-L" form: "(1436509052.249713) can0 123#11223344", remote
// "123#R", extended "1ABCDEF0#...", FD "123##<flags><data>") and pcap / pcapng captures with the
// SocketCAN link type (227), as Wireshark and can-utils read and write them.
//
// Readers take hostile input: every length is checked against the bytes there are and the limits
// below, a bad line or block is counted and passed over (never a crash, never a guess), and a file
// that grows while it is read is read up to the size it had when opened.
//
// Thread rule: a reader or writer belongs to one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "traffic/CanFrame.h"
#include "traffic/FrameStore.h"

namespace orvane {

enum class TraceFileFormat { CandumpLog, Pcap, Pcapng };

// One entry read from a file: a frame with its time (portName: the interface name the file gives)
// and direction (Received unless the file says the frame was sent).
struct TraceFileEntry {
    CanFrame frame;
    TraceKind kind = TraceKind::Received;
};

class TraceFileReader {
public:
    virtual ~TraceFileReader() = default;
    // The next entry; false at the end of the file or on a fault that ends reading (Error()).
    virtual bool Next(TraceFileEntry& entry) = 0;
    // Why reading ended early ("not a candump log or capture file", "truncated block at byte N");
    // empty at a clean end.
    virtual std::string Error() const = 0;
    // Lines or blocks passed over as not a frame (bad lines, other link types, unknown blocks).
    virtual std::uint64_t Skipped() const = 0;
    // Bytes read so far and the size to be read (for progress).
    virtual std::uint64_t Position() const = 0;
    virtual std::uint64_t Size() const = 0;
    virtual TraceFileFormat Format() const = 0;
};

// Opens path (a regular file only), telling the format from its first bytes. Null with error set
// when it cannot be opened or is not a trace file.
std::unique_ptr<TraceFileReader> OpenTraceFile(const std::string& path, std::string& error);

struct TraceLoadResult {
    std::uint64_t frames = 0;
    std::uint64_t skipped = 0;
    std::string error;  // empty when the whole file was read
};
// Reads a whole file into store (the fast road for opening a recording: no per-entry allocation).
// cancel, when set, is checked between blocks of entries.
TraceLoadResult LoadTraceFile(const std::string& path, FrameStore& store,
                              const std::atomic<bool>* cancel = nullptr);

// Writes entries to path in the format: into a temporary file beside it, renamed into place by
// Commit. Notices and errors have no place in these formats and are passed over (Skipped()).
class TraceFileWriter {
public:
    virtual ~TraceFileWriter() = default;
    virtual bool Write(const CanFrame& frame, TraceKind kind) = 0;
    virtual bool WriteNotice(std::uint64_t time, std::string_view text, bool isError) = 0;
    // Flushes and renames into place; false with Error() when any write or the rename failed (the
    // target then stays as it was).
    virtual bool Commit() = 0;
    virtual std::string Error() const = 0;
    virtual std::uint64_t Written() const = 0;
    // Notices and errors passed over.
    virtual std::uint64_t Skipped() const = 0;
};
// interfaceName: the name written for frames without a port name ("can0").
std::unique_ptr<TraceFileWriter> CreateTraceFile(const std::string& path, TraceFileFormat format,
                                                 const std::string& interfaceName, std::string& error);

}  // namespace orvane

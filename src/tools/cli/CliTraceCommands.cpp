/*
 * Implements the two trace-file commands. Decode reads entries one by one from an opened trace
 * file and turns each into up to two text lines with the message decoder. It prints them either as
 * plain lines or as one compact JSON object per frame, and in JSON mode it ends with a summary
 * object built in io.json. Record opens a writer for a candump log or a pcapng file and hands it
 * to a TraceRecorder that copies the port's frame store. It then blocks the command's thread until
 * a stop or the deadline, stops the recorder, and reports what was written and what was lost.
 */
#include "tools/cli/CliTraceCommands.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>

#include "base/VisibleText.h"
#include "protocol/MessageDecoder.h"
#include "trace/TraceFile.h"
#include "trace/TraceRecorder.h"

namespace orvane::cli {

namespace {

// "2015-07-10T06:17:32.249713Z"
std::string IsoTime(std::uint64_t stamp)
{
    // Stamps before the offset epoch clamp to zero ticks, so they print as
    // 1970-01-01T00:00:00.000000Z instead of wrapping around.
    const std::uint64_t epoch = kEpochDelta1601Seconds * kTicksPerSecond;
    const std::uint64_t ticks = stamp > epoch ? stamp - epoch : 0;
    const auto seconds = static_cast<std::time_t>(ticks / kTicksPerSecond);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char text[64];
    // strftime returns the length without the terminator, so the fraction is appended directly
    // after the seconds.
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    // The sub-second remainder of ticks, divided by 10, fills the six fraction digits.
    std::snprintf(text + length, sizeof text - length, ".%06uZ",
                  static_cast<unsigned>(ticks % kTicksPerSecond / 10));
    return text;
}

std::string HexBytes(const CanFrame& frame)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    const int length = FrameLength(frame);
    for (int i = 0; i < length; ++i) {
        if (i > 0) text.push_back(' ');
        // The high nibble comes first, then the low one, in lowercase, with one space between
        // bytes: the bytes 0x3A and 0x05 give "3a 05".
        text.push_back(kDigits[FrameByte(frame, i) >> 4]);
        text.push_back(kDigits[FrameByte(frame, i) & 0xF]);
    }
    return text;
}

Json FrameObject(const TraceFileEntry& entry, const std::string& first, const std::string& second, int lines)
{
    const CanFrame& frame = entry.frame;
    Json object = Json::object();
    object["time"] = IsoTime(frame.timeStamp);
    // Every kind other than Sent is labelled received.
    object["direction"] = entry.kind == TraceKind::Sent ? "sent" : "received";
    object["id"] = FrameIdentifier(frame);
    object["extended"] = (frame.format & kFrameExtended) != 0;
    object["fd"] = (frame.format & kFrameFd) != 0;
    object["remote"] = frame.rtr != 0;
    object["dlc"] = frame.dlc;
    object["data"] = HexBytes(frame);
    // text holds only the lines the decoder produced: an empty array for 0, one string for 1, two
    // strings for 2.
    object["text"] = Json::array();
    if (lines >= 1) object["text"].push_back(first);
    if (lines >= 2) object["text"].push_back(second);
    return object;
}

std::string Compact(const Json& json)
{
    // An indent of -1 gives a single-line dump, and replace puts replacement characters in place
    // of invalid UTF-8 instead of throwing.
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

int DecodeTraceFile(CommandIo& io)
{
    const Request& request = io.request;
    io.json["command"] = "decode";
    io.json["file"] = VisibleText(request.file);
    std::string error;
    // On failure reader is null and error holds the reason, so frames stays 0 and the fault below
    // is reported.
    auto reader = OpenTraceFile(request.file, error);
    std::uint64_t frames = 0;
    if (reader) {
        TraceFileEntry entry;
        std::string first;
        std::string second;
        while (reader->Next(entry)) {
            ++frames;
            const MessageKind kind =
                entry.kind == TraceKind::Sent ? MessageKind::Outgoing : MessageKind::Incoming;
            // first and second are reused across frames, and only the first lines of them are
            // printed, so text left from an earlier frame never reaches the output.
            const int lines = DecodeFrame(entry.frame, kind, request.format, false, first, second);
            if (request.json) {
                io.env.out << Compact(FrameObject(entry, first, second, lines)) << "\n";
                continue;
            }
            if (lines >= 1) io.env.out << first << "\n";
            if (lines >= 2) io.env.out << second << "\n";
        }
        // A read error that ends the loop early still makes the run a failure, even though the
        // frames before it were printed.
        error = reader->Error();
        if (reader->Skipped() > 0) {
            const bool one = reader->Skipped() == 1;
            io.Warn(std::to_string(reader->Skipped()) +
                    (one ? " line or block of " : " lines or blocks of ") + VisibleText(request.file) +
                    (one ? " holds no frame and was" : " hold no frame and were") + " passed over");
        }
        // skipped appears in the summary only when the file could be opened.
        io.json["skipped"] = reader->Skipped();
    }
    io.json["frames"] = frames;
    if (!error.empty()) io.Fault(VisibleText(request.file) + ": " + VisibleText(error));
    const int code = error.empty() ? kSuccess : kFailure;
    // In JSON mode the summary object comes last, after the per-frame lines, and its ok mirrors
    // the exit code.
    if (request.json) {
        io.json["ok"] = code == kSuccess;
        io.env.out << Compact(io.json) << "\n";
    }
    io.env.out.flush();
    return code;
}

int RecordTrace(CommandIo& io, const FrameStore& trace, const std::string& portName)
{
    const Request& request = io.request;
    io.json["command"] = "record";
    io.json["file"] = VisibleText(request.file);
    std::string error;
    const TraceFileFormat format = request.pcap ? TraceFileFormat::Pcapng : TraceFileFormat::CandumpLog;
    auto writer = CreateTraceFile(request.file, format, portName, error);
    if (!writer) {
        io.Fault(VisibleText(request.file) + ": could not be written: " + VisibleText(error));
        return io.Finish(kFailure);
    }
    TraceRecorder recorder(trace, std::move(writer), TraceRecorder::From::Oldest);
    recorder.Start();
    // Without seconds the deadline is the largest time point, so only a stop ends the wait.
    const auto deadline = request.seconds
                              ? std::chrono::steady_clock::now() + std::chrono::seconds(*request.seconds)
                              : std::chrono::steady_clock::time_point::max();
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    // The predicate never holds and nothing notifies the variable, so the wait returns only when
    // env.stop is requested or the deadline passes.
    never.wait_until(lock, io.env.stop, deadline, [] { return false; });
    lock.unlock();
    // Stop runs only after the wait ends, and its result carries the counts and whether the file
    // was committed.
    const TraceRecordResult result = recorder.Stop();
    io.json["written"] = result.written;
    io.json["lost"] = result.lost;
    if (!result.committed) {
        io.Fault(VisibleText(request.file) + ": could not be written: " + VisibleText(result.error));
        return io.Finish(kFailure);
    }
    io.Say(std::to_string(result.written) + " frames written to " + VisibleText(request.file));
    // A committed file with lost frames is still a failure: written is reported, but the recorded
    // trace has gaps.
    if (result.lost > 0) {
        io.Fault(std::to_string(result.lost) +
                 " frames lost: the port's trace dropped them before they could be written");
        return io.Finish(kFailure);
    }
    return io.Finish(kSuccess);
}

}  // namespace orvane::cli

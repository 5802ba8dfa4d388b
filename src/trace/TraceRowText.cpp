/*
 * Builds the display texts of one trace row from a FrameStoreView entry. The time helpers turn 100
 * ns stamps into local clock time or into signed seconds from a reference. The column helpers
 * return empty text for notices and errors, which show only their direction mark and their own
 * text. TraceRowDecoder runs DecodeFrame into two buffers it keeps between calls, drops the time
 * at the front of the first line, and joins the trimmed second line. The status and pause helpers
 * build the window's labels from plain counts.
 */
#include "trace/TraceRowText.h"

#include <cstdio>

#include "protocol/MessageDecoder.h"

namespace orvane {

namespace {

// Stamps are in 100 ns ticks, so there are 10 per microsecond.
constexpr std::uint64_t kTicksPerMicrosecond = 10;

bool IsFrame(TraceKind kind)
{
    return kind == TraceKind::Received || kind == TraceKind::Sent;
}

// The decoder's first line starts with its time text and one blank; second lines with blanks.
std::string_view WithoutTime(std::string_view line)
{
    // Everything up to and including the first blank goes; a line with no blank is kept whole.
    const std::size_t blank = line.find(' ');
    return blank == std::string_view::npos ? line : line.substr(blank + 1);
}

std::string_view Trimmed(std::string_view line)
{
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return line;
}

}  // namespace

std::string TraceAbsoluteTime(std::uint64_t stamp)
{
    const LocalTime local = StampToLocalTime(stamp);
    // Microseconds come straight from the stamp and ticks below a microsecond are dropped: a stamp
    // whose last seven digits are 1372509 gives 137250.
    const unsigned micro = static_cast<unsigned>((stamp / kTicksPerMicrosecond) % 1000000);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%06u", local.hour, local.minute, local.second, micro);
    return text;
}

std::string TraceElapsedTime(std::uint64_t stamp, std::uint64_t reference)
{
    const bool negative = stamp < reference;
    // The magnitude is taken before dividing, so the unsigned value never wraps: stamp 1000 with
    // reference 2000 gives 100 µs, shown as "-0.000100".
    const std::uint64_t micros = (negative ? reference - stamp : stamp - reference) / kTicksPerMicrosecond;
    char text[40];
    std::snprintf(text, sizeof text, "%s%llu.%06llu", negative ? "-" : "",
                  static_cast<unsigned long long>(micros / 1000000),
                  static_cast<unsigned long long>(micros % 1000000));
    return text;
}

std::string TraceTimeText(TraceTimeMode mode, std::uint64_t stamp, std::optional<std::uint64_t> reference)
{
    if (mode == TraceTimeMode::Absolute) return TraceAbsoluteTime(stamp);
    // With no reference the stamp is its own reference, which gives "0.000000".
    return TraceElapsedTime(stamp, reference.value_or(stamp));
}

std::string TraceDirText(TraceKind kind)
{
    switch (kind) {
        case TraceKind::Received:
            return "Rx";
        case TraceKind::Sent:
            return "Tx";
        case TraceKind::Notice:
            return "--";
        case TraceKind::Error:
            return "!!";
    }
    // A value outside the enum gives empty text.
    return "";
}

std::string TraceIdText(const TraceRecord& record)
{
    if (!IsFrame(record.kind)) return "";
    char text[16];
    // Extended identifiers show their low 29 bits as 8 hex digits; standard ones show their low 11
    // bits as 3.
    if ((record.format & kFrameExtended) != 0)
        std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(record.id & 0x1fffffffu));
    else
        std::snprintf(text, sizeof text, "%03x", static_cast<unsigned>(record.id & 0x7ffu));
    return text;
}

std::string TraceDlcText(const TraceRecord& record)
{
    if (!IsFrame(record.kind)) return "";
    // Shows the stored DLC value itself, not the byte count.
    return std::to_string(record.dlc);
}

std::string TraceDataText(const FrameStoreView& view, std::uint64_t n)
{
    const TraceRecord& record = view.Record(n);
    if (!IsFrame(record.kind)) return "";
    if (record.remote != 0) return "remote";
    const CanFrame frame = view.Frame(n);
    // The byte count comes from FrameLength, not from the DLC shown in the DLC column.
    const int length = FrameLength(frame);
    std::string text;
    // Each byte takes two digits plus a separating blank.
    text.reserve(static_cast<std::size_t>(length) * 3);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < length; ++i) {
        if (i > 0) text.push_back(' ');
        const std::uint8_t byte = FrameByte(frame, i);
        // High nibble first, so a byte 0xa5 reads "a5".
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0f]);
    }
    return text;
}

std::string TraceRowDecoder::Decoded(const FrameStoreView& view, std::uint64_t n, int format)
{
    const TraceRecord& record = view.Record(n);
    if (!IsFrame(record.kind)) return std::string(view.NoticeText(n));
    const MessageKind kind = record.kind == TraceKind::Sent ? MessageKind::Outgoing : MessageKind::Incoming;
    // first_ and second_ are reused between calls; lines tells how many of them hold text.
    const int lines = DecodeFrame(view.Frame(n), kind, format, false, first_, second_);
    std::string text;
    // With no line decoded the text stays empty; a second line is added only after a first.
    if (lines >= 1) text = WithoutTime(first_);
    if (lines >= 2) {
        text += " | ";
        text += Trimmed(second_);
    }
    return text;
}

std::string TraceRowLine(const std::array<std::string, 6>& columns)
{
    std::string line;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // A tab goes before every column but the first, so six columns give five tabs.
        if (i > 0) line.push_back('\t');
        line += columns[i];
    }
    return line;
}

std::string TraceStatusText(std::uint64_t shown, std::uint64_t held, std::uint64_t dropped,
                            std::uint64_t budgetBytes)
{
    constexpr std::uint64_t kMiB = 1024 * 1024;
    // Whole MiB, truncated: a budget of 1.5 MiB reads 1.
    const std::string budget = "(budget " + std::to_string(budgetBytes / kMiB) + " MiB)";
    // With no budget, the shown and held counts are left out.
    if (budgetBytes == 0)
        return "The trace keeps nothing " + budget + "; " + std::to_string(dropped) + " entries dropped";
    std::string text = std::to_string(shown) + " entries shown / " + std::to_string(held) + " held";
    // The budget text appears only once something has been dropped.
    if (dropped > 0) text += "; " + std::to_string(dropped) + " oldest dropped " + budget;
    return text;
}

std::string TracePausedText(std::uint64_t waiting)
{
    // Only exactly 1 is singular; 0 reads "0 new entries wait".
    if (waiting == 1) return "Paused: 1 new entry waits";
    return "Paused: " + std::to_string(waiting) + " new entries wait";
}

}  // namespace orvane

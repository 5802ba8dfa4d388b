/*
 * Turns candump log text into CanFrame entries and back. ParseCandumpLine walks one line with a
 * Cursor through the time, interface name, identifier, classic or FD payload and optional
 * direction, and any failed step marks the line Bad. CandumpReader takes lines from a
 * TraceFileInput, passes over blank lines, and counts over-long, Bad and error-frame lines as
 * skipped, so it returns only frames. PutLine builds a frame's text in a fixed stack buffer.
 * FormatCandumpLine and CandumpWriter share it, and the writer adds the line end before handing
 * the line to PutFrame.
 */
#include "trace/CandumpLog.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "trace/OutputTraceWriter.h"
#include "trace/TraceFileInput.h"
#include "trace/TraceFileOutput.h"

namespace orvane {

namespace {

// Marks an error frame in an 8-digit identifier. It lies above kMaxExtendedId, so ParseId must
// test it before the range check.
constexpr std::uint32_t kErrorFlag = 0x20000000;
constexpr std::uint32_t kMaxExtendedId = 0x1FFFFFFF;
// Seconds of a time stamp: at most this many digits (year 5138), so that no sum overflows.
constexpr int kMaxSecondDigits = 11;
// Digits past the seventh are cut off when the fraction becomes 100 ns ticks, so nine digits is
// ample; a tenth makes the line Bad.
constexpr int kMaxFractionDigits = 9;
// Longest interface name kept or written.
constexpr std::size_t kMaxInterfaceName = 64;
// A formatted line fits here: time 29, name 64, id 8, "##" and flags 3, 128 digits, blanks, end.
constexpr std::size_t kLineBuffer = 256;

// Maps each byte value to its hex digit value, or -1 for every other character, so one lookup both
// tests and converts; 'c' and 'C' both give 12.
constexpr std::array<std::int8_t, 256> MakeHexTable()
{
    std::array<std::int8_t, 256> table{};
    for (auto& value : table) value = -1;
    for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c)
        table[static_cast<std::size_t>(c)] = static_cast<std::int8_t>(c - 'A' + 10);
    return table;
}
constexpr std::array<std::int8_t, 256> kHex = MakeHexTable();
constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(char c)
{
    // The cast through unsigned char keeps bytes above 127 from giving a negative index.
    return kHex[static_cast<unsigned char>(c)];
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A cursor over one line.
struct Cursor {
    const char* p;
    const char* end;

    bool AtEnd() const { return p == end; }
    // Gives '\0' at the end, so callers can test a character without checking AtEnd first.
    char Peek() const { return p < end ? *p : '\0'; }
    // Advances only on a match; a false result leaves the cursor where it was.
    bool Take(char c)
    {
        if (p == end || *p != c) return false;
        ++p;
        return true;
    }
    void SkipBlanks()
    {
        while (p < end && IsBlank(*p)) ++p;
    }
};

// "(seconds.fraction)" as 100 ns ticks since 1601.
bool ParseTime(Cursor& at, std::uint64_t& stamp)
{
    if (!at.Take('(')) return false;
    std::uint64_t seconds = 0;
    int digits = 0;
    while (at.p < at.end && *at.p >= '0' && *at.p <= '9') {
        // Each digit is counted before it is added, so a twelfth digit fails the line instead of
        // overflowing.
        if (++digits > kMaxSecondDigits) return false;
        seconds = seconds * 10 + static_cast<std::uint64_t>(*at.p++ - '0');
    }
    // Both parts need at least one digit, so "(5.)" and "(.5)" are Bad.
    if (digits == 0 || !at.Take('.')) return false;
    std::uint64_t fraction = 0;
    int fractionDigits = 0;
    while (at.p < at.end && *at.p >= '0' && *at.p <= '9') {
        if (++fractionDigits > kMaxFractionDigits) return false;
        fraction = fraction * 10 + static_cast<std::uint64_t>(*at.p++ - '0');
    }
    if (fractionDigits == 0 || !at.Take(')')) return false;
    // The fraction in 100 ns ticks (7 digits), rounded down.
    for (int d = fractionDigits; d < 7; ++d) fraction *= 10;
    for (int d = fractionDigits; d > 7; --d) fraction /= 10;
    // Example: "(1436509052.249713)" has 6 fraction digits, so 249713 becomes 2497130 ticks, added
    // to the seconds shifted by kEpochDelta1601Seconds and counted in ticks.
    stamp = (seconds + kEpochDelta1601Seconds) * kTicksPerSecond + fraction;
    return true;
}

// Up to max bytes as hex pairs, optionally separated by dots; count gets their number.
bool ParseBytes(Cursor& at, std::uint8_t* bytes, int max, int& count)
{
    count = 0;
    for (;;) {
        // start is the position before any dot. A dot with no pair after it is given back to the
        // caller, which then meets it as an unexpected character.
        const char* start = at.p;
        // A dot is taken only between bytes, and it may be left out: "11.22.33" and "112233" both
        // give 3 bytes.
        if (count > 0) at.Take('.');
        if (at.end - at.p < 2 || HexValue(at.p[0]) < 0 || HexValue(at.p[1]) < 0) {
            at.p = start;
            break;
        }
        // A pair beyond max bytes fails the line rather than being dropped.
        if (count == max) return false;
        bytes[count++] = static_cast<std::uint8_t>(HexValue(at.p[0]) << 4 | HexValue(at.p[1]));
        at.p += 2;
    }
    return true;
}

// "_<digit>": the DLC 9..15 of a classic frame carrying 8 bytes.
bool ParseLongDlc(Cursor& at, std::uint8_t& dlc)
{
    // Without '_' the DLC keeps the caller's value of 8.
    if (!at.Take('_')) return true;
    const int value = at.AtEnd() ? -1 : HexValue(*at.p);
    // A missing character gives -1 and fails, as does a digit below 9. HexValue gives at most 15,
    // so 9 to 15 are accepted; "_C" gives DLC 12.
    if (value < 9) return false;
    ++at.p;
    dlc = static_cast<std::uint8_t>(value);
    return true;
}

bool ParseClassic(Cursor& at, CanFrame& frame)
{
    // A remote request has no data. The length digit is optional, so "123#R" keeps DLC 0 from
    // ResetFrame, and only a length of 8 may carry the "_<digit>" suffix.
    if (at.Take('R')) {
        frame.rtr = 1;
        const int length = at.AtEnd() ? -1 : HexValue(*at.p);
        if (length >= 0 && length <= 8) {
            ++at.p;
            frame.dlc = static_cast<std::uint8_t>(length);
            if (length == 8 && !ParseLongDlc(at, frame.dlc)) return false;
        }
        return true;
    }
    std::uint8_t bytes[8];
    int count = 0;
    if (!ParseBytes(at, bytes, 8, count)) return false;
    std::memcpy(frame.data.data(), bytes, static_cast<std::size_t>(count));
    frame.dlc = static_cast<std::uint8_t>(count);
    // Only a full 8-byte payload may carry "_<digit>". With fewer bytes a '_' is left to
    // ParseDirection, which rejects it.
    return count < 8 || ParseLongDlc(at, frame.dlc);
}

bool ParseFd(Cursor& at, CanFrame& frame)
{
    // Any hex digit is accepted as flags; only bits 1 and 2 are used.
    const int flags = at.AtEnd() ? -1 : HexValue(*at.p);
    if (flags < 0) return false;
    ++at.p;
    // Uses |= so that kFrameExtended, set by ParseId, is kept.
    frame.format |= kFrameFd;
    if ((flags & 1) != 0) frame.format |= kFrameBitRateSwitch;
    if ((flags & 2) != 0) frame.format |= kFrameErrorState;
    std::uint8_t bytes[kMaxFdBytes];
    int count = 0;
    if (!ParseBytes(at, bytes, kMaxFdBytes, count)) return false;
    SetFrameBytes(frame, bytes, count);
    return true;
}

// The identifier: 3 digits for a base frame, 8 for an extended one (or an error frame).
CandumpLineKind ParseId(Cursor& at, CanFrame& frame)
{
    std::uint32_t id = 0;
    int digits = 0;
    // Stops at the first non-hex character; in "123#11" that is the '#', after 3 digits.
    while (!at.AtEnd() && HexValue(*at.p) >= 0) {
        if (++digits > 8) return CandumpLineKind::Bad;
        id = id << 4 | static_cast<std::uint32_t>(HexValue(*at.p++));
    }
    // Only 3 or 8 digits are accepted. "0123#11" has 4 digits and is Bad even though its value
    // fits.
    if (digits == 3) {
        if (id > 0x7FF) return CandumpLineKind::Bad;
        frame.cobId = static_cast<std::uint16_t>(id);
        return CandumpLineKind::Frame;
    }
    if (digits != 8) return CandumpLineKind::Bad;
    // An error frame returns here, so its payload is never read.
    if ((id & kErrorFlag) != 0) return CandumpLineKind::ErrorFrame;
    if (id > kMaxExtendedId) return CandumpLineKind::Bad;
    frame.format = kFrameExtended;
    frame.extendedId = id;
    return CandumpLineKind::Frame;
}

// The optional direction at the line's end; false when something else follows.
bool ParseDirection(Cursor& at, TraceKind& kind)
{
    // With nothing after the payload, the kind stays Received, as ParseCandumpLine set it.
    if (at.AtEnd()) return true;
    // The direction needs a blank before it, so "123#11T" is Bad.
    if (!IsBlank(at.Peek())) return false;
    at.SkipBlanks();
    if (at.AtEnd()) return true;
    // " R" assigns nothing because the kind is already Received. Anything except blanks after the
    // direction fails the line.
    if (at.Take('T'))
        kind = TraceKind::Sent;
    else if (!at.Take('R'))
        return false;
    at.SkipBlanks();
    return at.AtEnd();
}

// Clears every field the parsers fill, so no value from an earlier line carries over. timeStamp
// and portName are not touched here.
void ResetFrame(CanFrame& frame)
{
    frame.cobId = 0;
    frame.rtr = 0;
    frame.dlc = 0;
    frame.data.fill(0);
    frame.format = 0;
    frame.extendedId = 0;
    frame.fdData.fill(0);
}

// Gathers decimal digits least significant first and copies them out reversed, zero-padded to
// width. A longer value is written whole, and 42 with width 6 gives "000042".
char* PutDigits(char* out, std::uint64_t value, int width)
{
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count < width) digits[count++] = '0';
    while (count > 0) *out++ = digits[--count];
    return out;
}

// Writes the low digits hex digits, most significant first, and drops higher bits; 0x1ABC with 3
// digits gives "ABC".
char* PutHex(char* out, std::uint32_t value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) *out++ = kHexDigits[(value >> shift) & 0xF];
    return out;
}

// The line of a frame into out (at least kLineBuffer bytes); returns its end.
char* PutLine(char* out, const CanFrame& frame, std::string_view interfaceName)
{
    const std::uint64_t epoch = kEpochDelta1601Seconds * kTicksPerSecond;
    // A stamp at or before the Unix epoch is written as 0.
    const std::uint64_t ticks = frame.timeStamp > epoch ? frame.timeStamp - epoch : 0;
    *out++ = '(';
    // At least 10 digits; a larger value gets more.
    out = PutDigits(out, ticks / kTicksPerSecond, 10);
    *out++ = '.';
    // Dividing the ticks within the second by 10 gives microseconds, so 2497130 becomes "249713"
    // and the 100 ns digit is dropped.
    out = PutDigits(out, (ticks % kTicksPerSecond) / 10, 6);
    *out++ = ')';
    *out++ = ' ';
    // The frame's own port name wins. interfaceName is used only when the frame has none, and
    // "can0" only when both are empty.
    std::string_view name = frame.portName.empty() ? interfaceName : std::string_view(frame.portName);
    if (name.empty()) name = "can0";
    name = name.substr(0, kMaxInterfaceName);
    // Blanks, control characters and bytes of 127 or above become '_', so the name stays one field
    // that ParseCandumpLine reads back.
    for (char c : name) *out++ = (c > ' ' && c < 127) ? c : '_';
    *out++ = ' ';
    if ((frame.format & kFrameExtended) != 0) {
        // Masking keeps the value within 8 or 3 digits, the only counts ParseId accepts.
        out = PutHex(out, frame.extendedId & kMaxExtendedId, 8);
    } else {
        out = PutHex(out, frame.cobId & 0x7FFu, 3);
    }
    *out++ = '#';
    if ((frame.format & kFrameFd) != 0) {
        *out++ = '#';
        const int flags = ((frame.format & kFrameBitRateSwitch) != 0 ? 1 : 0) |
                          ((frame.format & kFrameErrorState) != 0 ? 2 : 0);
        *out++ = kHexDigits[flags];
    } else if (frame.rtr != 0) {
        *out++ = 'R';
        // DLC 0 writes a bare "R", and DLC 12 writes "R8_C".
        if (frame.dlc > 0) *out++ = kHexDigits[std::min<int>(frame.dlc, 8)];
        if (frame.dlc > 8) *out++ = '_', *out++ = kHexDigits[frame.dlc & 0xF];
        return out;
    }
    const int length = FrameLength(frame);
    for (int i = 0; i < length; ++i) out = PutHex(out, FrameByte(frame, i), 2);
    // A classic DLC of 9 to 15 follows the data as "_<digit>", the form ParseLongDlc reads.
    if ((frame.format & kFrameFd) == 0 && frame.dlc > 8) *out++ = '_', *out++ = kHexDigits[frame.dlc & 0xF];
    return out;
}

class CandumpReader final : public TraceFileReader {
public:
    explicit CandumpReader(std::unique_ptr<TraceFileInput> input) : input_(std::move(input)) {}

    bool Next(TraceFileEntry& entry) override
    {
        for (;;) {
            // Asking for one byte more than the longest line tells a line end within the limit
            // from a line over it. A result of 0 means no bytes are left, and Finish then reports
            // any fault.
            if (input_->Ensure(kCandumpMaxLine + 1) == 0) return Finish();
            const char* data = reinterpret_cast<const char*>(input_->Data());
            const std::size_t available = input_->Available();
            const void* newline = std::memchr(data, '\n', std::min(available, kCandumpMaxLine + 1));
            std::size_t length = available;
            if (newline != nullptr) {
                length = static_cast<std::size_t>(static_cast<const char*>(newline) - data);
            } else if (available > kCandumpMaxLine) {
                ++skipped_;
                PassLongLine();
                continue;
            } else if (!input_->AllRead()) {
                return Finish();
            }
            std::string_view line(data, length);
            input_->Consume(newline != nullptr ? length + 1 : length);
            // A CR before the LF is dropped, so CRLF files parse the same.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            // Lines of only blanks are passed over without being counted.
            if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
            const CandumpLineKind kind = ParseCandumpLine(line, entry);
            if (kind == CandumpLineKind::Frame) return true;
            // Both error frames and Bad lines are counted here.
            ++skipped_;
        }
    }
    std::string Error() const override { return error_; }
    std::uint64_t Skipped() const override { return skipped_; }
    std::uint64_t Position() const override { return input_->Position(); }
    std::uint64_t Size() const override { return input_->Size(); }
    TraceFileFormat Format() const override { return TraceFileFormat::CandumpLog; }

private:
    bool Finish()
    {
        // Only the first fault is kept, and a plain end of input sets no error.
        if (!input_->Fault().empty() && error_.empty()) {
            error_ = "read error at byte " + std::to_string(input_->Position()) + ": " + input_->Fault();
        }
        return false;
    }
    // Passes over a line longer than the limit, up to and with its line end.
    void PassLongLine()
    {
        // Consumes whole blocks until one holds a line end, and consumes up to and with it. At the
        // end of input it stops with everything consumed.
        while (input_->Ensure(TraceFileInput::kBlockBytes) > 0) {
            const void* newline = std::memchr(input_->Data(), '\n', input_->Available());
            if (newline != nullptr) {
                input_->Consume(
                    static_cast<std::size_t>(static_cast<const std::uint8_t*>(newline) - input_->Data()) + 1);
                return;
            }
            input_->Consume(input_->Available());
        }
    }

    std::unique_ptr<TraceFileInput> input_;
    std::uint64_t skipped_ = 0;
    std::string error_;
};

class CandumpWriter final : public OutputTraceWriter {
public:
    CandumpWriter(std::unique_ptr<TraceFileOutput> output, std::string interfaceName)
        : OutputTraceWriter(std::move(output)), interfaceName_(std::move(interfaceName))
    {
    }

    bool Write(const CanFrame& frame, TraceKind kind) override
    {
        // Notices and other kinds are not written; WriteNotice counts them as skipped.
        if (kind != TraceKind::Received && kind != TraceKind::Sent) return WriteNotice(0, {}, false);
        char line[kLineBuffer];
        // PutLine's longest line, an FD frame with a 64-character name, stays under kLineBuffer,
        // which leaves room for the line end.
        char* end = PutLine(line, frame, interfaceName_);
        *end++ = '\n';
        return PutFrame(std::string_view(line, static_cast<std::size_t>(end - line)));
    }

private:
    std::string interfaceName_;
};

}  // namespace

CandumpLineKind ParseCandumpLine(std::string_view line, TraceFileEntry& entry)
{
    Cursor at{line.data(), line.data() + line.size()};
    at.SkipBlanks();
    CanFrame& frame = entry.frame;
    // Reset first, so a Bad or error line leaves nothing of the earlier entry. The kind defaults
    // to Received.
    ResetFrame(frame);
    entry.kind = TraceKind::Received;
    if (!ParseTime(at, frame.timeStamp)) return CandumpLineKind::Bad;
    // The time and the name must be separated by at least one blank.
    if (!IsBlank(at.Peek())) return CandumpLineKind::Bad;
    at.SkipBlanks();
    const char* name = at.p;
    while (!at.AtEnd() && !IsBlank(*at.p)) ++at.p;
    const std::size_t nameLength = static_cast<std::size_t>(at.p - name);
    // The name runs to the next blank or the line's end. It may be 1 to 64 characters, and a
    // longer one fails the line instead of being cut.
    if (nameLength == 0 || nameLength > kMaxInterfaceName) return CandumpLineKind::Bad;
    at.SkipBlanks();
    const CandumpLineKind kind = ParseId(at, frame);
    // An ErrorFrame is returned with portName unset.
    if (kind != CandumpLineKind::Frame) return kind;
    if (!at.Take('#')) return CandumpLineKind::Bad;
    // A second '#' selects the FD payload; otherwise the payload is classic data or a remote
    // request.
    const bool parsed = at.Take('#') ? ParseFd(at, frame) : ParseClassic(at, frame);
    if (!parsed || !ParseDirection(at, entry.kind)) return CandumpLineKind::Bad;
    // portName is set only once the whole line has parsed.
    frame.portName.assign(name, nameLength);
    return CandumpLineKind::Frame;
}

std::string FormatCandumpLine(const CanFrame& frame, std::string_view interfaceName)
{
    char line[kLineBuffer];
    // Unlike CandumpWriter, no line end is added.
    return std::string(line, PutLine(line, frame, interfaceName));
}

std::unique_ptr<TraceFileReader> ReadCandumpLog(std::unique_ptr<TraceFileInput> input)
{
    return std::make_unique<CandumpReader>(std::move(input));
}

std::unique_ptr<TraceFileWriter> WriteCandumpLog(std::unique_ptr<TraceFileOutput> output,
                                                 const std::string& interfaceName)
{
    return std::make_unique<CandumpWriter>(std::move(output), interfaceName);
}

}  // namespace orvane

#include "protocol/MessageDecoder.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "protocol/FunctionCodes.h"
#include "protocol/SdoProtocol.h"
#include "protocol/TovaSampleLayout.h"

namespace orvane {
namespace {

// Lines are built by appending to the caller's strings, without printf or streams: nothing is ever
// truncated, and once the strings have grown the decoder itself allocates nothing (the time text
// with the date and the raw line come as new strings from the frame's text helpers).

constexpr char kHexDigits[] = "0123456789abcdef";

// Lower-case hexadecimal, zero-padded to at least minDigits (at most 8).
void AppendHex(std::string& line, std::uint32_t value, int minDigits)
{
    char digits[8];
    int start = 8;
    do {
        digits[--start] = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    while (8 - start < minDigits) digits[--start] = '0';
    line.append(digits + start, digits + 8);
}

void AppendDecimal(std::string& line, std::int64_t value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    line.append(digits, result.ptr);
}

// Number of data bytes held by the record: the DLC, but never more than the 8 bytes there are.
int HeldBytes(const CanFrame& frame)
{
    return std::min<int>(frame.dlc, 8);
}

std::uint32_t Le16(const CanFrame& frame, int at)
{
    return frame.data[at] | static_cast<std::uint32_t>(frame.data[at + 1]) << 8;
}

std::uint32_t Le32(const CanFrame& frame, int at)
{
    return Le16(frame, at) | Le16(frame, at + 2) << 16;
}

// ", Data (hex) = xx xx ..." for the held bytes from index `from` on; nothing when there are none.
void AppendDataTail(std::string& line, const CanFrame& frame, int from)
{
    const int end = HeldBytes(frame);
    if (end <= from) return;
    line += ", Data (hex) =";
    for (int i = from; i < end; ++i) {
        line += ' ';
        AppendHex(line, frame.data[i], 2);
    }
}

// "<label>, Node ID = nn, DLC = d" + data tail.
void AppendNodeLine(std::string& line, const CanFrame& frame, const char* label)
{
    line += label;
    line += ", Node ID = ";
    AppendHex(line, NodeIdOf(frame.cobId), 2);
    line += ", DLC = ";
    AppendDecimal(line, frame.dlc);
    AppendDataTail(line, frame, 0);
}

// Labels of the function codes shown as a plain node line, indexed by function code >> 7; null for
// the codes with a line of their own (SYNC and emergency, the SDO pair, error control) and for those
// without a line.
constexpr const char* kPlainLabels[16] = {
    "NMT",     nullptr,   "Timestamp", "PDO1-Tx", "PDO1-Rx", "PDO2-Tx", "PDO2-Rx", "PDO3-Tx",
    "PDO3-Rx", "PDO4-Tx", "PDO4-Rx",   nullptr,   nullptr,   nullptr,   nullptr,   nullptr,
};

// Error control. "CANopen" takes only received data frames with byte 0 zero as boot-ups;
// "TOVA" does not look at the remote flag. A frame without data bytes is never a boot-up. Anything
// else is node guarding, worded by direction.
const char* GuardLabel(const CanFrame& frame, MessageKind kind, bool tova)
{
    const bool bootUp = kind == MessageKind::Incoming && HeldBytes(frame) >= 1 && frame.data[0] == 0 &&
                        (tova || frame.rtr == 0);
    if (bootUp) return "Bootup";
    return kind == MessageKind::Outgoing ? "Nodeguard Request" : "Nodeguard";
}

// SYNC for node 0 (never a tail), else the emergency line with all 8 bytes.
void AppendSyncOrEmergency(std::string& line, const CanFrame& frame)
{
    const unsigned node = NodeIdOf(frame.cobId);
    if (node == 0) {
        line += "SYNC";
        return;
    }
    line += "Emergency, Node ID = ";
    AppendHex(line, node, 2);
    line += "; Error Code 0x";
    AppendHex(line, Le16(frame, 0), 4);
    line += ", Error register 0x";
    AppendHex(line, frame.data[2], 2);
    line += ", Error Field";
    for (int i = 3; i < 8; ++i) {
        line += ' ';
        AppendHex(line, frame.data[i], 2);
    }
}

// "- Node nn, channel c received", the start of both TOVA analogue-input lines.
void AppendChannelReceived(std::string& line, const CanFrame& frame)
{
    line += "- Node ";
    AppendHex(line, NodeIdOf(frame.cobId), 2);
    line += ", channel ";
    AppendDecimal(line, tova::SampleChannel(frame));
    line += " received";
}

// TOVA PDO2-Tx: 16-bit ADC counts.
void AppendAnalogueCounts(std::string& line, const CanFrame& frame)
{
    AppendChannelReceived(line, frame);
    if (frame.dlc != tova::kCountsDlc) {
        line += "; Data length is invalid!";
        return;
    }
    const std::uint32_t counts = tova::SampleCounts(frame);
    line += "; ADC counts = 0x";
    AppendHex(line, counts, 4);
    line += " (";
    AppendDecimal(line, counts);
    line += ')';
}

// TOVA PDO3-Tx: signed 32-bit voltage in microvolts.
void AppendVoltage(std::string& line, const CanFrame& frame)
{
    AppendChannelReceived(line, frame);
    if (frame.dlc != tova::kMicrovoltsDlc) {
        line += "; Data length is invalid!";
        return;
    }
    const std::uint32_t raw = tova::SampleMicrovoltBits(frame);
    line += "; Voltage = 0x";
    AppendHex(line, raw, 8);
    line += " (";
    AppendDecimal(line, static_cast<std::int32_t>(raw));
    line += "\xC2\xB5V)";  // micro sign in UTF-8
}

enum class SdoSecond { None, SegmentUpload, SegmentCount, InitiateData, Abort };

// What follows the first line of a server's answer, by command class.
SdoSecond ServerSecondLine(std::uint8_t cs)
{
    switch (cs) {
        case kSdoServerUploadSegment:
            return SdoSecond::SegmentUpload;
        case kSdoServerDownloadSegment:
            return SdoSecond::SegmentCount;
        case kSdoUploadAnswer:
        case kSdoDownloadConfirm:
            return SdoSecond::InitiateData;
        case kSdoAbort:
            return SdoSecond::Abort;
        default:
            return SdoSecond::None;
    }
}

// What follows the first line of a client's request, by command class.
SdoSecond ClientSecondLine(std::uint8_t cs)
{
    switch (cs) {
        case kSdoClientDownloadSegment:
            return SdoSecond::SegmentCount;
        case kSdoDownloadRequestClass:
            return SdoSecond::InitiateData;
        case kSdoClientUploadSegment:
            return SdoSecond::SegmentUpload;
        case kSdoAbort:
            return SdoSecond::Abort;
        default:  // an upload request, and the classes without a meaning
            return SdoSecond::None;
    }
}

SdoSecond SdoSecondLine(std::uint8_t cs, bool server)
{
    return server ? ServerSecondLine(cs) : ClientSecondLine(cs);
}

// Frames whose bytes 1 to 3 carry index and sub-index: the initiating frames and aborts.
bool SdoHasMultiplexer(std::uint8_t cs, bool server)
{
    if (cs == kSdoUploadRequest || cs == kSdoAbort) return true;
    return cs == (server ? kSdoDownloadConfirm : kSdoDownloadRequestClass);
}

void AppendSdoFirst(std::string& line, const CanFrame& frame, std::uint8_t cs, bool server)
{
    line += server ? "SDO server, Node ID = " : "SDO client, Node ID = ";
    AppendHex(line, NodeIdOf(frame.cobId), 2);
    line += ", DLC = ";
    AppendDecimal(line, frame.dlc);
    if (SdoHasMultiplexer(cs, server)) {
        line += ", Index = ";
        AppendHex(line, Le16(frame, 1), 4);
        line += ", Sub-index = ";
        AppendHex(line, frame.data[3], 2);
    }
    AppendDataTail(line, frame, 4);
}

// Initiate answer or request: the data bytes when their size is indicated, else no line.
bool AppendInitiateData(std::string& line, const CanFrame& frame)
{
    const unsigned b0 = frame.data[kSdoCommand];
    if ((b0 & kSdoSizeIndicatedBit) == 0) return false;
    const std::uint32_t value = Le32(frame, kSdoValue);
    if ((b0 & kSdoExpeditedBit) == 0) {
        line += "    #databytes 4: ";
        AppendDecimal(line, static_cast<std::int32_t>(value));
        line += " (";
        AppendHex(line, value, 8);
        line += ')';
        return true;
    }
    const int count = 4 - static_cast<int>((b0 >> 2) & 3);
    line += "    #databytes ";
    AppendDecimal(line, count);
    line += ": (0x";
    AppendHex(line, value, 2 * count);  // the whole value: bytes beyond the count show as extra digits
    line += ')';
    return true;
}

void AppendAbort(std::string& line, const CanFrame& frame)
{
    line += "    Abort Transfer, error: class=";
    AppendHex(line, frame.data[7], 1);
    line += ", code=";
    AppendHex(line, frame.data[6], 1);
    line += ", add=";
    AppendHex(line, Le16(frame, 4), 1);
}

// Second SDO line into `line` (empty on entry); false when there is none.
bool AppendSdoSecond(std::string& line, const CanFrame& frame, std::uint8_t cs, bool server)
{
    switch (SdoSecondLine(cs, server)) {
        case SdoSecond::SegmentUpload:
            line += "    Segment Upload";
            return true;
        case SdoSecond::SegmentCount:
            line += "    #databytes ";
            AppendDecimal(line, 7 - ((frame.data[0] >> 1) & 7));
            return true;
        case SdoSecond::InitiateData:
            return AppendInitiateData(line, frame);
        case SdoSecond::Abort:
            AppendAbort(line, frame);
            return true;
        case SdoSecond::None:
            break;
    }
    return false;
}

int AppendSdo(std::string& first, std::string& second, const CanFrame& frame, bool server)
{
    const std::uint8_t cs = SdoCommandClass(frame.data[kSdoCommand]);
    AppendSdoFirst(first, frame, cs, server);
    return AppendSdoSecond(second, frame, cs, server) ? 2 : 1;
}

// Formats "CANopen" and "TOVA". `first` holds the time text and one blank, `second` is empty.
int AppendInterpreted(const CanFrame& frame, MessageKind kind, bool tova, std::string& first,
                      std::string& second)
{
    const int functionCode = FunctionCode(frame.cobId);
    switch (functionCode) {
        case kCobSync:  // and emergencies
            AppendSyncOrEmergency(first, frame);
            return 1;
        case tova::kCountsCob:
            if (!tova) break;
            AppendAnalogueCounts(first, frame);
            return 1;
        case tova::kMicrovoltsCob:
            if (!tova) break;
            AppendVoltage(first, frame);
            return 1;
        case kCobSdoAnswer:
            return AppendSdo(first, second, frame, true);
        case kCobSdoRequest:
            return AppendSdo(first, second, frame, false);
        case kCobErrorControl:
            AppendNodeLine(first, frame, GuardLabel(frame, kind, tova));
            return 1;
        default:
            break;
    }
    const char* label = kPlainLabels[functionCode >> 7];
    if (label == nullptr) return 0;  // 0x680 and 0x780 carry no service
    AppendNodeLine(first, frame, label);
    return 1;
}

}  // namespace

int DecodeFrame(const CanFrame& frame, MessageKind kind, int format, bool showDate, std::string& first,
                std::string& second)
{
    second.clear();
    // Extended and FD frames are never CANopen: a raw line in every format.
    if ((format != CanOpen && format != Tova) || IsLayer2Only(frame)) {
        first = FormatRawLine(frame, showDate);
        return 1;
    }
    first.assign(FormatTimeStamp(frame.timeStamp, showDate));  // keeps the capacity of `first`
    first += ' ';
    const int count = AppendInterpreted(frame, kind, format == Tova, first, second);
    if (count == 0) first.clear();
    return count;
}

}  // namespace orvane

/*
 * Classifies trace entries by CANopen service and node, and decides whether each entry passes a
 * TraceFilter. ServiceOf and NodeOf read an entry's identifier and format. TraceMatcher tests the
 * cheap kind, service, node and identifier parts first, using a table its constructor builds once
 * for every 11-bit identifier. Only after those pass does it decode the frame to search its text.
 * Collect walks a whole range and Matches tests one entry; both reuse the matcher's decode
 * buffers, so one matcher serves one thread.
 */
#include "trace/TraceFilter.h"

#include <algorithm>

#include "protocol/FunctionCodes.h"
#include "protocol/MessageDecoder.h"

namespace orvane {

namespace {

constexpr std::uint32_t kLssMaster = 0x7e5;
constexpr std::uint32_t kLssSlave = 0x7e4;

// One table entry per classic identifier, 0 to 0x7ff.
constexpr std::uint32_t kBaseIds = 0x800;

bool IsFrame(const TraceRecord& record)
{
    return record.kind == TraceKind::Received || record.kind == TraceKind::Sent;
}

// Every kind other than Received and Sent, including errors, maps to the notices bit.
std::uint32_t KindBit(TraceKind kind)
{
    switch (kind) {
        case TraceKind::Received:
            return kKindReceived;
        case TraceKind::Sent:
            return kKindSent;
        default:
            return kKindNotices;
    }
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void LowerInPlace(std::string& text)
{
    for (char& c : text) c = Lower(c);
}

// Whether text contains needle (already lower case), ASCII letters compared without case.
bool ContainsFolded(std::string_view text, const std::string& needle)
{
    // A needle longer than the text cannot occur in it, so the search is skipped.
    if (needle.size() > text.size()) return false;
    // Only the text side is folded, because the needle was lowered once in the constructor; text
    // "NMT" matches needle "nmt".
    const auto same = [](char a, char b) { return Lower(a) == b; };
    return std::search(text.begin(), text.end(), needle.begin(), needle.end(), same) != text.end();
}

}  // namespace

std::uint32_t ServiceOf(const TraceRecord& record)
{
    // Notices and errors have service 0, which no services bit selects.
    if (!IsFrame(record)) return 0;
    // Extended and FD frames are Layer 2 whatever their identifier.
    if ((record.format & (kFrameExtended | kFrameFd)) != 0) return kServiceLayer2;
    const std::uint32_t id = record.id;
    // Checked before the function code, so these two identifiers are LSS whatever code they carry.
    if (id == kLssMaster || id == kLssSlave) return kServiceLss;
    const int node = NodeIdOf(static_cast<int>(id));
    switch (FunctionCode(static_cast<int>(id))) {
        case kCobNmt:
            // Under this code, only identifier 0 itself is NMT.
            return id == 0 ? kServiceNmt : kServiceOther;
        case kCobSync:
            // Node 0 is SYNC; any other node under the same code is EMCY.
            return node == 0 ? kServiceSync : kServiceEmcy;
        case kCobTimeStamp:
            // Only the exact identifier is TIME; others under that code are Other.
            return id == kCobTimeStamp ? kServiceTime : kServiceOther;
        case kCobTpdo1:
        case kCobRpdo1:
            // PDO, SDO and error-control codes need a node: 0x185 is PDO 1 of node 5, while 0x180
            // (node 0) is Other.
            return node == 0 ? kServiceOther : kServicePdo1;
        case kCobTpdo2:
        case kCobRpdo2:
            return node == 0 ? kServiceOther : kServicePdo2;
        case kCobTpdo3:
        case kCobRpdo3:
            return node == 0 ? kServiceOther : kServicePdo3;
        case kCobTpdo4:
        case kCobRpdo4:
            return node == 0 ? kServiceOther : kServicePdo4;
        case kCobSdoAnswer:
        case kCobSdoRequest:
            return node == 0 ? kServiceOther : kServiceSdo;
        case kCobErrorControl:
            return node == 0 ? kServiceOther : kServiceErrorControl;
        default:
            return kServiceOther;
    }
}

int NodeOf(const TraceRecord& record)
{
    const std::uint32_t service = ServiceOf(record);
    constexpr std::uint32_t withNode = kServiceEmcy | kServicePdo1 | kServicePdo2 | kServicePdo3 |
                                       kServicePdo4 | kServiceSdo | kServiceErrorControl;
    // Returns -1 for NMT, SYNC, TIME, LSS, Other, Layer 2 and notices, which carry no node.
    if ((service & withNode) == 0) return -1;
    return NodeIdOf(static_cast<int>(record.id));
}

bool TraceFilter::PassesAll() const
{
    // True only for a filter left at its defaults; FilterEntries then lists every entry without
    // building a matcher.
    return nodes.none() && services == 0 && ranges.empty() && masks.empty() && kinds == kKindAll &&
           textContains.empty();
}

// filter_ is declared before needle_, so it is moved in first and needle_ copies the moved-in
// text.
TraceMatcher::TraceMatcher(TraceFilter filter) : filter_(std::move(filter)), needle_(filter_.textContains)
{
    LowerInPlace(needle_);
    // PartsPass is stored for each classic identifier, so PartsMatch answers such a frame with one
    // lookup instead of ServiceOf, NodeOf and the range and mask loops.
    baseIdPasses_.resize(kBaseIds);
    for (std::uint32_t id = 0; id < kBaseIds; ++id) {
        TraceRecord record;
        record.id = id;
        baseIdPasses_[id] = PartsPass(ServiceOf(record), NodeOf(record), id, true) ? 1 : 0;
    }
    // A notice has no service, node or identifier, so it passes only when none of those parts is
    // set.
    noticePasses_ = PartsPass(0, -1, 0, false);
}

bool TraceMatcher::PartsPass(std::uint32_t service, int node, std::uint32_t id, bool isFrame) const
{
    if (filter_.services != 0 && (service & filter_.services) == 0) return false;
    // Once any node is chosen, an entry without a node (-1) fails this part.
    if (filter_.nodes.any() &&
        (node < 1 || node > 127 || !filter_.nodes.test(static_cast<std::size_t>(node)))) {
        return false;
    }
    if (filter_.ranges.empty() && filter_.masks.empty()) return true;
    // Setting an identifier part shuts out every entry that is not a frame.
    if (!isFrame) return false;
    for (const IdRange& range : filter_.ranges) {
        if (id >= range.low && id <= range.high) return true;
    }
    for (const IdMask& mask : filter_.masks) {
        if ((id & mask.mask) == (mask.code & mask.mask)) return true;
    }
    return false;
}

inline bool TraceMatcher::PartsMatch(const TraceRecord& record) const
{
    if ((KindBit(record.kind) & filter_.kinds) == 0) return false;
    if (!IsFrame(record)) return noticePasses_;
    // Extended frames, FD frames and identifiers past 0x7ff fall outside the table and are worked
    // out each time.
    if ((record.format & (kFrameExtended | kFrameFd)) == 0 && record.id < kBaseIds) {
        return baseIdPasses_[record.id] != 0;
    }
    return PartsPass(ServiceOf(record), NodeOf(record), record.id, true);
}

bool TraceMatcher::Matches(const FrameStoreView& view, std::uint64_t n, const TraceRecord& record)
{
    // The text part runs last, only after the cheap parts pass, because it needs a decode.
    return PartsMatch(record) && (needle_.empty() || TextMatches(view, n, record));
}

void TraceMatcher::Collect(const FrameStoreView& view, std::uint64_t from, std::uint64_t to,
                           std::vector<std::uint64_t>& matches)
{
    // The needle test is hoisted out of the loop, so a run without text calls only PartsMatch per
    // entry.
    if (needle_.empty()) {
        view.ForEach(from, to, [&](std::uint64_t n, const TraceRecord& record) {
            if (PartsMatch(record)) matches.push_back(n);
        });
        return;
    }
    view.ForEach(from, to, [&](std::uint64_t n, const TraceRecord& record) {
        if (PartsMatch(record) && TextMatches(view, n, record)) matches.push_back(n);
    });
}

bool TraceMatcher::TextMatches(const FrameStoreView& view, std::uint64_t n, const TraceRecord& record)
{
    if (!IsFrame(record)) return ContainsFolded(view.NoticeText(n), needle_);
    const MessageKind kind = record.kind == TraceKind::Sent ? MessageKind::Outgoing : MessageKind::Incoming;
    // Decodes into the reused first_ and second_. Only the lines the decoder reports are searched,
    // so text left over from an earlier entry is never matched.
    const int lines = DecodeFrame(view.Frame(n), kind, filter_.textFormat, false, first_, second_);
    return (lines >= 1 && ContainsFolded(first_, needle_)) ||
           (lines >= 2 && ContainsFolded(second_, needle_));
}

}  // namespace orvane

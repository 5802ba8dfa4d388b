// Which entries of a trace a Trace window shows: filters that combine (every part set must hold).
//
// Thread rule: a TraceFilter is a plain value; a TraceMatcher belongs to one thread (it reuses its
// decode buffers), so a run makes its own and several threads make one each.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "traffic/FrameStore.h"

namespace orvane {

// CANopen services of the predefined connection set, as bits of TraceFilter::services. An 11-bit
// frame belongs to exactly one; extended and FD frames are Layer2, notices and errors none.
enum TraceService : std::uint32_t {
    kServiceNmt = 1u << 0,           // 0x000
    kServiceSync = 1u << 1,          // 0x080
    kServiceEmcy = 1u << 2,          // 0x081..0x0ff
    kServiceTime = 1u << 3,          // 0x100
    kServicePdo1 = 1u << 4,          // TPDO1 0x180+n, RPDO1 0x200+n
    kServicePdo2 = 1u << 5,          // 0x280+n, 0x300+n
    kServicePdo3 = 1u << 6,          // 0x380+n, 0x400+n
    kServicePdo4 = 1u << 7,          // 0x480+n, 0x500+n
    kServiceSdo = 1u << 8,           // 0x580+n, 0x600+n
    kServiceErrorControl = 1u << 9,  // heartbeat, boot-up, node guarding: 0x700+n
    kServiceLss = 1u << 10,          // 0x7e4, 0x7e5
    kServiceOther = 1u << 11,        // any other 11-bit identifier
    kServiceLayer2 = 1u << 12,       // extended or FD frames
};

// The service of an entry's identifier and format (0 for a notice or error).
std::uint32_t ServiceOf(const TraceRecord& record);
// The node ID an 11-bit frame carries in its lower seven bits for the services that carry one
// (EMCY, PDO, SDO, error control; 1..127); -1 for any other entry.
int NodeOf(const TraceRecord& record);

struct IdRange {
    std::uint32_t low = 0;
    std::uint32_t high = 0;  // inclusive
};
struct IdMask {
    std::uint32_t code = 0;
    std::uint32_t mask = 0;  // matches when (id & mask) == (code & mask)
};

// Bits of TraceFilter::kinds.
inline constexpr std::uint32_t kKindReceived = 1u << 0;
inline constexpr std::uint32_t kKindSent = 1u << 1;
inline constexpr std::uint32_t kKindNotices = 1u << 2;  // notices and errors
inline constexpr std::uint32_t kKindAll = kKindReceived | kKindSent | kKindNotices;

struct TraceFilter {
    // Node IDs 1..127; none set = any node (entries without a node then pass this part too).
    std::bitset<128> nodes;
    // TraceService bits; 0 = any.
    std::uint32_t services = 0;
    // An identifier passes when it lies in any range or matches any mask; both empty = any.
    // Notices pass this part only when both are empty.
    std::vector<IdRange> ranges;
    std::vector<IdMask> masks;
    // Kinds shown.
    std::uint32_t kinds = kKindAll;
    // Text the entry's decoded lines (in textFormat, a DisplayFormat) must contain, case-insensitive;
    // empty = any. A notice's own text is searched.
    std::string textContains;
    int textFormat = 0;

    // Whether the filter lets every entry through (no run needed).
    bool PassesAll() const;
};

// A filter made ready for many entries (the text lower-cased once, the verdict of the service, node
// and identifier parts worked out once for each 11-bit identifier, decode buffers reused: one matcher
// per thread).
class TraceMatcher {
public:
    explicit TraceMatcher(TraceFilter filter);
    bool Matches(const FrameStoreView& view, std::uint64_t n, const TraceRecord& record);
    // Appends the matching entry numbers of [from, to) within the view to matches, in order (the
    // fast road of a long run: no call per entry).
    void Collect(const FrameStoreView& view, std::uint64_t from, std::uint64_t to,
                 std::vector<std::uint64_t>& matches);

private:
    bool TextMatches(const FrameStoreView& view, std::uint64_t n, const TraceRecord& record);
    // Every part but the text.
    bool PartsMatch(const TraceRecord& record) const;
    // The service, node and identifier parts for an entry of this service, node and identifier.
    bool PartsPass(std::uint32_t service, int node, std::uint32_t id, bool isFrame) const;
    TraceFilter filter_;
    std::string needle_;
    std::string first_;
    std::string second_;
    // PartsPass for each classic 11-bit frame, by identifier.
    std::vector<std::uint8_t> baseIdPasses_;
    bool noticePasses_ = true;
};

}  // namespace orvane

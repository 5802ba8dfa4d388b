#include "trace/TraceFilter.h"

#include "protocol/FunctionCodes.h"

namespace orvane {

namespace {

constexpr std::uint32_t kLssMaster = 0x7e5;
constexpr std::uint32_t kLssSlave = 0x7e4;

bool IsFrame(const TraceRecord& record)
{
    return record.kind == TraceKind::Received || record.kind == TraceKind::Sent;
}

}  // namespace

std::uint32_t ServiceOf(const TraceRecord& record)
{
    if (!IsFrame(record)) return 0;
    if ((record.format & (kFrameExtended | kFrameFd)) != 0) return kServiceLayer2;
    const std::uint32_t id = record.id;
    if (id == kLssMaster || id == kLssSlave) return kServiceLss;
    const int node = NodeIdOf(static_cast<int>(id));
    switch (FunctionCode(static_cast<int>(id))) {
        case kCobNmt:
            return id == 0 ? kServiceNmt : kServiceOther;
        case kCobSync:
            return node == 0 ? kServiceSync : kServiceEmcy;
        case kCobTimeStamp:
            return id == kCobTimeStamp ? kServiceTime : kServiceOther;
        case kCobTpdo1:
        case kCobRpdo1:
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
    if ((service & withNode) == 0) return -1;
    return NodeIdOf(static_cast<int>(record.id));
}

bool TraceFilter::PassesAll() const
{
    return nodes.none() && services == 0 && ranges.empty() && masks.empty() && kinds == kKindAll &&
           textContains.empty();
}

}  // namespace orvane

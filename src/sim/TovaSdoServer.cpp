#include "sim/TovaSdoServer.h"

#include "sim/TovaDictionaryLayout.h"

namespace orvane::sim {

namespace {

constexpr std::uint8_t kCcsDownload = 1;
constexpr std::uint8_t kCcsUpload = 2;
constexpr std::uint8_t kCcsAbort = 4;
constexpr std::uint8_t kDownloadAnswer = 0x60;
constexpr std::uint8_t kAbort = 0x80;

std::uint32_t Little32(const std::array<std::uint8_t, 8>& d, int at)
{
    return std::uint32_t{d[at]} | std::uint32_t{d[at + 1]} << 8 | std::uint32_t{d[at + 2]} << 16 |
           std::uint32_t{d[at + 3]} << 24;
}

bool InRange(std::uint16_t index, std::uint16_t first, std::uint16_t last)
{
    return index >= first && index <= last;
}

bool IsCalibration(std::uint16_t index, std::uint8_t sub)
{
    return (InRange(index, 0x2B00, 0x2B05) && sub >= 1 && sub <= 4) || InRange(index, 0x2C00, 0x2C05);
}

TovaParamSet StoreSet(std::uint8_t sub)
{
    switch (sub) {
        case 2:
            return TovaParamSet::kCommunication;
        case 3:
            return TovaParamSet::kApplication;
        case 4:
            return TovaParamSet::kDelta;
        case 5:
            return TovaParamSet::kWindowLimits;
        default:
            return TovaParamSet::kAll;
    }
}

}  // namespace

std::optional<TovaSdoResult> TovaSdoServer::Handle(const SimFrame& request)
{
    if (request.rtr) return std::nullopt;
    // Only the bytes the frame carries count; the rest reads as zero.
    std::array<std::uint8_t, 8> d{};
    const int length = request.dlc > 8 ? 8 : request.dlc;
    for (int i = 0; i < length; ++i) d[i] = request.data[i];
    const auto index = static_cast<std::uint16_t>(d[1] | d[2] << 8);
    const std::uint8_t sub = d[3];
    if (length < 8)
        return TovaSdoResult{
            AbortFrame(index, sub, static_cast<std::uint32_t>(TovaAbortCode::kGeneralError))};

    switch (d[0] >> 5) {
        case kCcsUpload:
            return Upload(index, sub);
        case kCcsDownload: {
            SimFrame whole = request;
            whole.data = d;
            return Download(whole, index, sub);
        }
        case kCcsAbort:
            return std::nullopt;
        default:
            return TovaSdoResult{
                AbortFrame(index, sub, static_cast<std::uint32_t>(TovaAbortCode::kUnknownCommand))};
    }
}

TovaSdoResult TovaSdoServer::Upload(std::uint16_t index, std::uint8_t sub) const
{
    const TovaAbortCode abort = od_.CheckUpload(index, sub);
    if (abort != TovaAbortCode::kNone) return {AbortFrame(index, sub, static_cast<std::uint32_t>(abort))};
    const int size = od_.Find(index, sub)->size;
    const auto command = static_cast<std::uint8_t>(0x43 | ((4 - size) << 2));
    return {Answer(command, index, sub, od_.Value(index, sub))};
}

TovaSdoResult TovaSdoServer::Download(const SimFrame& request, std::uint16_t index, std::uint8_t sub)
{
    const std::uint8_t command = request.data[0];
    const bool enabled = writeEnabled_;
    writeEnabled_ = false;  // the enable covers the very next download only
    if ((command & 0x02) == 0) {
        return {AbortFrame(index, sub, static_cast<std::uint32_t>(TovaAbortCode::kUnknownCommand))};
    }
    const int size = (command & 0x01) ? 4 - ((command >> 2) & 0x03) : 0;
    std::uint32_t value = Little32(request.data, 4);
    if (size > 0 && size < 4) value &= (1u << (8 * size)) - 1;
    TovaAbortCode abort = od_.CheckDownload(index, sub, value, size);
    if (abort == TovaAbortCode::kNone) abort = CheckSpecial(index, sub, value, enabled);
    if (abort != TovaAbortCode::kNone) return {AbortFrame(index, sub, static_cast<std::uint32_t>(abort))};
    Apply(index, sub, value);
    return {Answer(kDownloadAnswer, index, sub, 0), true, index, sub};
}

TovaAbortCode TovaSdoServer::CheckSpecial(std::uint16_t index, std::uint8_t sub, std::uint32_t value,
                                          bool enabled) const
{
    if (index == 0x1010 && sub >= 1) {
        return value == kTovaSaveSignature ? TovaAbortCode::kNone : TovaAbortCode::kCannotStore;
    }
    if (index == 0x1011 && sub >= 1) {
        return value == kTovaLoadSignature ? TovaAbortCode::kNone : TovaAbortCode::kCannotStore;
    }
    if (IsCalibration(index, sub) && !enabled) return TovaAbortCode::kDeviceState;
    if (InRange(index, 0x1800, 0x1802) && sub == 1 && (value & 0x3FFFF800u) != 0) {
        return TovaAbortCode::kValueRange;  // 11-bit identifiers only
    }
    if (InRange(index, 0x1800, 0x1802) && sub == 2 && value >= 241 && value <= 251) {
        return TovaAbortCode::kValueRange;  // reserved transmission types
    }
    return TovaAbortCode::kNone;
}

void TovaSdoServer::Apply(std::uint16_t index, std::uint8_t sub, std::uint32_t value)
{
    if (index == 0x1010) {
        od_.Store(StoreSet(sub));
    } else if (index == 0x1011) {
        od_.RestoreDefaults(StoreSet(sub));
    } else if (index == 0x2D00) {
        writeEnabled_ = true;
    } else if (InRange(index, 0x2C00, 0x2C05)) {
        // Erased EEPROM cells read as all ones.
        for (std::uint8_t row = 1; row <= 4; ++row)
            od_.Set(static_cast<std::uint16_t>(index - 0x100), row, 0xFFFFFFFF);
    } else if (sub == kTovaAllChannels && InRange(index, 0x6424, 0x6426)) {
        for (int ch = 1; ch <= kTovaChannels; ++ch) od_.Set(index, static_cast<std::uint8_t>(ch), value);
    } else {
        od_.Set(index, sub, value);
    }
}

SimFrame TovaSdoServer::Answer(std::uint8_t command, std::uint16_t index, std::uint8_t sub,
                               std::uint32_t value) const
{
    SimFrame f;
    f.cobId = static_cast<std::uint16_t>(0x580 + nodeId_);
    f.dlc = 8;
    f.data = {command,
              static_cast<std::uint8_t>(index & 0xFF),
              static_cast<std::uint8_t>(index >> 8),
              sub,
              static_cast<std::uint8_t>(value & 0xFF),
              static_cast<std::uint8_t>((value >> 8) & 0xFF),
              static_cast<std::uint8_t>((value >> 16) & 0xFF),
              static_cast<std::uint8_t>(value >> 24)};
    return f;
}

SimFrame TovaSdoServer::AbortFrame(std::uint16_t index, std::uint8_t sub, std::uint32_t code) const
{
    return Answer(kAbort, index, sub, code);
}

}  // namespace orvane::sim

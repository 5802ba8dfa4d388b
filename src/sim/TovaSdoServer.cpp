#include "sim/TovaSdoServer.h"

#include "protocol/FunctionCodes.h"
#include "protocol/SdoProtocol.h"
#include "protocol/TovaObjectMap.h"
#include "sim/TovaDictionaryLayout.h"

namespace orvane::sim {

namespace {

// Client command specifiers (upper three bits of the command byte).
constexpr std::uint8_t kCcsDownload = 1;
constexpr std::uint8_t kCcsUpload = 2;
constexpr std::uint8_t kCcsAbort = 4;

bool InRange(std::uint16_t index, std::uint16_t first, std::uint16_t last)
{
    return index >= first && index <= last;
}

bool IsCalibration(std::uint16_t index, std::uint8_t sub)
{
    const auto last = [](std::uint16_t first) {
        return static_cast<std::uint16_t>(first + tova::kRangeCodes - 1);
    };
    return (InRange(index, tova::kCalibrationConstants, last(tova::kCalibrationConstants)) && sub >= 1 &&
            sub <= tova::kConstantsPerRange) ||
           InRange(index, tova::kCalibrationErase, last(tova::kCalibrationErase));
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
        return TovaSdoResult{AbortFrame(index, sub, static_cast<std::uint32_t>(SdoAbortCode::kGeneralError))};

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
                AbortFrame(index, sub, static_cast<std::uint32_t>(SdoAbortCode::kUnknownCommand))};
    }
}

TovaSdoResult TovaSdoServer::Upload(std::uint16_t index, std::uint8_t sub) const
{
    const SdoAbortCode abort = od_.CheckUpload(index, sub);
    if (abort != SdoAbortCode::kNone) return {AbortFrame(index, sub, static_cast<std::uint32_t>(abort))};
    return {UploadFrame(index, sub, od_.Value(index, sub), od_.Find(index, sub)->size)};
}

SimFrame TovaSdoServer::UploadFrame(std::uint16_t index, std::uint8_t sub, std::uint32_t value,
                                    int size) const
{
    const int bytes = size < 1 ? 1 : (size > 4 ? 4 : size);
    const auto command = static_cast<std::uint8_t>(kSdoUploadAnswer | kSdoExpeditedBit |
                                                   kSdoSizeIndicatedBit | ((4 - bytes) << 2));
    return Answer(command, index, sub, bytes == 4 ? value : value & ((1u << (8 * bytes)) - 1));
}

TovaSdoResult TovaSdoServer::Download(const SimFrame& request, std::uint16_t index, std::uint8_t sub)
{
    const std::uint8_t command = request.data[0];
    const bool enabled = writeEnabled_;
    writeEnabled_ = false;  // the enable covers the very next download only
    if ((command & 0x02) == 0) {
        return {AbortFrame(index, sub, static_cast<std::uint32_t>(SdoAbortCode::kUnknownCommand))};
    }
    const int size = (command & 0x01) ? 4 - ((command >> 2) & 0x03) : 0;
    std::uint32_t value = UnpackLittleEndian(request.data.data() + kSdoValue, 4);
    if (size > 0 && size < 4) value &= (1u << (8 * size)) - 1;
    SdoAbortCode abort = od_.CheckDownload(index, sub, value, size);
    if (abort == SdoAbortCode::kNone) abort = CheckSpecial(index, sub, value, enabled);
    if (abort != SdoAbortCode::kNone) return {AbortFrame(index, sub, static_cast<std::uint32_t>(abort))};
    Apply(index, sub, value);
    return {Answer(kSdoDownloadConfirm, index, sub, 0), true, index, sub};
}

SdoAbortCode TovaSdoServer::CheckSpecial(std::uint16_t index, std::uint8_t sub, std::uint32_t value,
                                         bool enabled) const
{
    if (index == tova::kStoreParameters && sub >= 1) {
        return value == tova::kSaveSignature ? SdoAbortCode::kNone : SdoAbortCode::kCannotStore;
    }
    if (index == tova::kRestoreDefaults && sub >= 1) {
        return value == tova::kLoadSignature ? SdoAbortCode::kNone : SdoAbortCode::kCannotStore;
    }
    if (IsCalibration(index, sub) && !enabled) return SdoAbortCode::kDeviceState;
    if (InRange(index, 0x1800, 0x1802) && sub == 1 && (value & 0x3FFFF800u) != 0) {
        return SdoAbortCode::kValueRange;  // 11-bit identifiers only
    }
    if (InRange(index, 0x1800, 0x1802) && sub == 2 && value >= 241 && value <= 251) {
        return SdoAbortCode::kValueRange;  // reserved transmission types
    }
    return SdoAbortCode::kNone;
}

void TovaSdoServer::Apply(std::uint16_t index, std::uint8_t sub, std::uint32_t value)
{
    if (index == tova::kStoreParameters) {
        od_.Store(StoreSet(sub));
    } else if (index == tova::kRestoreDefaults) {
        od_.RestoreDefaults(StoreSet(sub));
    } else if (index == tova::kCalibrationWriteEnable.index) {
        writeEnabled_ = true;
    } else if (InRange(index, tova::kCalibrationErase, tova::kCalibrationErase + tova::kRangeCodes - 1)) {
        // Erased EEPROM cells read as all ones.
        const auto constants =
            static_cast<std::uint16_t>(index - tova::kCalibrationErase + tova::kCalibrationConstants);
        for (std::uint8_t row = 1; row <= tova::kConstantsPerRange; ++row)
            od_.Set(constants, row, 0xFFFFFFFF);
    } else if (sub == tova::kAllChannels && InRange(index, tova::kUpperLimits, tova::kDeltaValues)) {
        for (int ch = 1; ch <= tova::kChannels; ++ch) od_.Set(index, static_cast<std::uint8_t>(ch), value);
    } else {
        od_.Set(index, sub, value);
    }
}

SimFrame TovaSdoServer::Answer(std::uint8_t command, std::uint16_t index, std::uint8_t sub,
                               std::uint32_t value) const
{
    const std::array<std::uint8_t, 4> v = PackLittleEndian(value);
    SimFrame f;
    f.cobId = static_cast<std::uint16_t>(kCobSdoAnswer + nodeId_);
    f.dlc = kSdoFrameLength;
    f.data = {command,
              static_cast<std::uint8_t>(index & 0xFF),
              static_cast<std::uint8_t>(index >> 8),
              sub,
              v[0],
              v[1],
              v[2],
              v[3]};
    return f;
}

SimFrame TovaSdoServer::AbortFrame(std::uint16_t index, std::uint8_t sub, std::uint32_t code) const
{
    return Answer(kSdoAbort, index, sub, code);
}

}  // namespace orvane::sim

/*
 * Adapts the node's dictionary to the generic SdoServer. server_ runs the transfer protocol and
 * calls back Read, WriteLimit and Write on this object, which look first in the byte objects and
 * then in the numeric TovaObjectDictionary. Handle inspects each request before passing it on, so
 * that the one-shot calibration write enable goes to exactly one download initiate. Write runs the
 * dictionary's checks, then the node's own rules in CheckSpecial, and only then Apply, which turns
 * store, restore defaults, erase and all-channel writes into dictionary calls.
 */
#include "sim/TovaSdoServer.h"

#include "protocol/FunctionCodes.h"
#include "protocol/SdoProtocol.h"
#include "protocol/SdoTransferFrames.h"
#include "protocol/TovaObjectMap.h"
#include "sim/TovaDictionaryLayout.h"

namespace orvane::sim {

namespace {

// Client command specifier of a download initiate (upper three bits of the command byte).
constexpr int kCcsDownload = 1;

// Only the initiate of a block download starts a download; the end frame of the same class must
// not consume the write enable.
bool IsBlockDownloadInitiate(std::uint8_t command)
{
    // Bit 0 tells the initiate (0) from the end (1); bit 1 is the size, bit 2 the CRC.
    return SdoCommandClass(command) == kSdoBlockDownloadClass && (command & 0x01) == 0;
}

// Inclusive at both ends: InRange(0x1802, 0x1800, 0x1802) is true.
bool InRange(std::uint16_t index, std::uint16_t first, std::uint16_t last)
{
    return index >= first && index <= last;
}

bool IsCalibration(std::uint16_t index, std::uint8_t sub)
{
    // Last index of kRangeCodes consecutive objects starting at first, narrowed back to 16 bits.
    const auto last = [](std::uint16_t first) {
        return static_cast<std::uint16_t>(first + tova::kRangeCodes - 1);
    };
    // Constants objects are guarded only on subs 1..kConstantsPerRange, so their sub 0 is not
    // guarded; every sub of an erase object is.
    return (InRange(index, tova::kCalibrationConstants, last(tova::kCalibrationConstants)) && sub >= 1 &&
            sub <= tova::kConstantsPerRange) ||
           InRange(index, tova::kCalibrationErase, last(tova::kCalibrationErase));
}

// Sub 1 and any sub without a case of its own give kAll.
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

// server_ is declared after od_ and bytes_, so both are ready before it takes this object as its
// dictionary.
TovaSdoServer::TovaSdoServer(int nodeId, TovaObjectDictionary& od)
    : od_(od), bytes_(TovaByteObjectLayout()), server_(nodeId, *this)
{
}

SdoServerAnswer TovaSdoServer::Handle(const SimFrame& request, SimTime now)
{
    // The write enable covers the very next download only, whatever becomes of that.
    const bool initiatesDownload =
        !request.rtr && request.dlc >= kSdoFrameLength && !server_.TakesBlockSegments() &&
        ((request.data[0] >> 5) == kCcsDownload || IsBlockDownloadInitiate(request.data[0]));
    // Upload requests, download segments, RTR frames and block segments leave the enable alone. A
    // download of 0x2D00 sets writeEnabled_ again in Apply after this point, so the following
    // initiate picks it up.
    if (initiatesDownload) {
        enabledForThisDownload_ = writeEnabled_;
        writeEnabled_ = false;
    }
    return server_.Handle(request, now);
}

// Clears both flags so an enable given before a reset does not survive it; EndTransfer leaves
// them.
void TovaSdoServer::Reset()
{
    writeEnabled_ = false;
    enabledForThisDownload_ = false;
    server_.Reset();
}

const TovaByteObject* TovaSdoServer::FindBytes(std::uint16_t index, std::uint8_t sub) const
{
    for (const TovaByteObject& object : bytes_) {
        if (object.index == index && object.sub == sub) return &object;
    }
    return nullptr;
}

// Byte objects are checked first, so an index that exists only as byte objects answers
// kNoSubIndex, not kNoObject, for an unknown sub.
bool TovaSdoServer::HasObject(std::uint16_t index) const
{
    for (const TovaByteObject& object : bytes_) {
        if (object.index == index) return true;
    }
    return od_.HasObject(index);
}

SdoAbortCode TovaSdoServer::Read(std::uint16_t index, std::uint8_t sub,
                                 std::vector<std::uint8_t>& bytes) const
{
    // Byte objects are returned whole, with no access check.
    if (const TovaByteObject* object = FindBytes(index, sub)) {
        bytes = object->value;
        return SdoAbortCode::kNone;
    }
    if (od_.Find(index, sub) == nullptr)
        return HasObject(index) ? SdoAbortCode::kNoSubIndex : SdoAbortCode::kNoObject;
    const SdoAbortCode abort = od_.CheckUpload(index, sub);
    if (abort != SdoAbortCode::kNone) return abort;
    // Packed into four little-endian bytes and cut to the entry's size: a 2-byte entry holding
    // 0x1234 gives 34 12.
    const std::array<std::uint8_t, 4> value = PackLittleEndian(od_.Value(index, sub));
    bytes.assign(value.begin(), value.begin() + od_.Find(index, sub)->size);
    return SdoAbortCode::kNone;
}

SdoWriteLimit TovaSdoServer::WriteLimit(std::uint16_t index, std::uint8_t sub) const
{
    if (const TovaByteObject* object = FindBytes(index, sub)) {
        if (!object->writable) return {SdoAbortCode::kReadOnly};
        // Byte objects allow any length up to maxSize, numeric entries exactly their own size; the
        // last field is set only for byte objects.
        return {SdoAbortCode::kNone, object->maxSize, true};
    }
    const TovaEntry* entry = od_.Find(index, sub);
    if (entry == nullptr) return {HasObject(index) ? SdoAbortCode::kNoSubIndex : SdoAbortCode::kNoObject};
    if (entry->access == TovaAccess::kReadOnly) return {SdoAbortCode::kReadOnly};
    return {SdoAbortCode::kNone, entry->size, false};
}

SdoAbortCode TovaSdoServer::Write(std::uint16_t index, std::uint8_t sub, std::span<const std::uint8_t> bytes)
{
    // A byte write replaces the whole value, so a shorter download shortens it; only the upper
    // bound is checked.
    for (TovaByteObject& object : bytes_) {
        if (object.index != index || object.sub != sub) continue;
        if (!object.writable) return SdoAbortCode::kReadOnly;
        if (bytes.size() > object.maxSize) return SdoAbortCode::kLengthTooHigh;
        object.value.assign(bytes.begin(), bytes.end());
        return SdoAbortCode::kNone;
    }
    // Numeric entries take 1 to 4 bytes; anything else aborts before the dictionary is asked.
    if (bytes.empty() || bytes.size() > 4) return SdoAbortCode::kLengthMismatch;
    const std::uint32_t value = UnpackLittleEndian(bytes.data(), static_cast<int>(bytes.size()));
    SdoAbortCode abort = od_.CheckDownload(index, sub, value, static_cast<int>(bytes.size()));
    // The dictionary's access, length and range checks run first, so a store of the wrong size
    // gets the dictionary's abort rather than kCannotStore.
    if (abort == SdoAbortCode::kNone) abort = CheckSpecial(index, sub, value, enabledForThisDownload_);
    if (abort != SdoAbortCode::kNone) return abort;
    Apply(index, sub, value);
    return SdoAbortCode::kNone;
}

SdoAbortCode TovaSdoServer::CheckSpecial(std::uint16_t index, std::uint8_t sub, std::uint32_t value,
                                         bool enabled) const
{
    // Sub 0 of store and restore is left to the dictionary; every other sub needs the exact
    // signature.
    if (index == tova::kStoreParameters && sub >= 1) {
        return value == tova::kSaveSignature ? SdoAbortCode::kNone : SdoAbortCode::kCannotStore;
    }
    if (index == tova::kRestoreDefaults && sub >= 1) {
        return value == tova::kLoadSignature ? SdoAbortCode::kNone : SdoAbortCode::kCannotStore;
    }
    // Uses the enable as it stood when this download began, not the current writeEnabled_.
    if (IsCalibration(index, sub) && !enabled) return SdoAbortCode::kDeviceState;
    // Bits 11 to 29 must be clear, while bit 31 and bit 30 may be set: 0x80000185 passes,
    // 0x00000800 aborts.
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
        // The erase object at offset k from kCalibrationErase fills rows 1..kConstantsPerRange of
        // the constants object at offset k from kCalibrationConstants, through Set, which writes
        // calibration entries through to the EEPROM.
        for (std::uint8_t row = 1; row <= tova::kConstantsPerRange; ++row)
            od_.Set(constants, row, 0xFFFFFFFF);
    } else if (sub == tova::kAllChannels && InRange(index, tova::kUpperLimits, tova::kDeltaValues)) {
        // The value is copied to subs 1..kChannels; the all-channel sub itself is not set.
        for (int ch = 1; ch <= tova::kChannels; ++ch) od_.Set(index, static_cast<std::uint8_t>(ch), value);
    } else {
        od_.Set(index, sub, value);
    }
}

SimFrame TovaSdoServer::AbortFrame(std::uint16_t index, std::uint8_t sub, std::uint32_t code) const
{
    return server_.AbortFrame(index, sub, code);
}

SimFrame TovaSdoServer::UploadFrame(std::uint16_t index, std::uint8_t sub, std::uint32_t value,
                                    int size) const
{
    // Size is clamped to 1..4. The n field (4 - bytes) << 2 counts unused bytes, so size 2 gives n
    // = 2 and the mask 0xFFFF; size 4 skips the mask because shifting 1u by 32 is undefined.
    const int bytes = size < 1 ? 1 : (size > 4 ? 4 : size);
    const auto command = static_cast<std::uint8_t>(kSdoUploadAnswer | kSdoExpeditedBit |
                                                   kSdoSizeIndicatedBit | ((4 - bytes) << 2));
    return server_.Frame(command, index, sub, bytes == 4 ? value : value & ((1u << (8 * bytes)) - 1));
}

}  // namespace orvane::sim

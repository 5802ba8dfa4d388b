/*
 * Keeps the entries sorted by a key packed from (index, sub), finds them by binary search, and
 * checks SDO transfers against access, size and range. Each entry has a live value and an EEPROM
 * image. Store copies values into the image for a parameter set, RestoreDefaults writes defaults
 * into the image only, and Reload copies the image back into the values, so a restore takes effect
 * only after a reload. Set writes calibration entries through to the image at once.
 */
#include "sim/TovaObjectDictionary.h"

#include <algorithm>
#include <utility>

namespace orvane::sim {

namespace {

std::uint32_t Key(std::uint16_t index, std::uint8_t sub)
{
    // The index sits above the sub in the low byte, so ordering by key orders by index, then sub.
    return (std::uint32_t{index} << 8) | sub;
}
std::uint32_t Key(const TovaEntry& e)
{
    return Key(e.index, e.sub);
}

std::uint32_t Mask(int size)
{
    // Size 2 gives 0xFFFF. Size 4 or more takes all 32 bits, since shifting 1u by 32 is undefined.
    return size >= 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
}

std::int64_t Interpret(const TovaEntry& e, std::uint32_t raw)
{
    raw &= Mask(e.size);
    if (!e.isSigned) return raw;
    const std::uint32_t signBit = 1u << (8 * e.size - 1);
    // Two's complement by size: a one-byte 0xFF becomes 0xFF − 0x100 = −1.
    return (raw & signBit) ? static_cast<std::int64_t>(raw) - (std::int64_t{Mask(e.size)} + 1)
                           : static_cast<std::int64_t>(raw);
}

bool InSet(const TovaEntry& e, TovaParamSet set)
{
    switch (set) {
        case TovaParamSet::kAll:
            return e.group == TovaGroup::kCommunication || e.group == TovaGroup::kApplication ||
                   e.group == TovaGroup::kDelta || e.group == TovaGroup::kWindowLimits;
        case TovaParamSet::kCommunication:
            return e.group == TovaGroup::kCommunication;
        case TovaParamSet::kApplication:
            return e.group == TovaGroup::kApplication || e.group == TovaGroup::kDelta ||
                   e.group == TovaGroup::kWindowLimits;
        case TovaParamSet::kDelta:
            return e.group == TovaGroup::kDelta;
        case TovaParamSet::kWindowLimits:
            return e.group == TovaGroup::kWindowLimits;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

bool InArea(const TovaEntry& e, TovaParamSet set)
{
    // Areas are split by index: communication covers 0x1000..0x1FFF below 0x2000, and every set
    // other than kAll covers 0x2000 and above.
    if (set == TovaParamSet::kCommunication) return e.index < 0x2000;
    if (set == TovaParamSet::kAll) return true;
    return e.index >= 0x2000;
}

}  // namespace

TovaObjectDictionary::TovaObjectDictionary(std::vector<TovaEntry> entries) : entries_(std::move(entries))
{
    std::sort(entries_.begin(), entries_.end(),
              [](const TovaEntry& a, const TovaEntry& b) { return Key(a) < Key(b); });
}

const TovaEntry* TovaObjectDictionary::Find(std::uint16_t index, std::uint8_t sub) const
{
    const auto key = Key(index, sub);
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                     [](const TovaEntry& e, std::uint32_t k) { return Key(e) < k; });
    return (it != entries_.end() && Key(*it) == key) ? &*it : nullptr;
}

TovaEntry* TovaObjectDictionary::FindMutable(std::uint16_t index, std::uint8_t sub)
{
    return const_cast<TovaEntry*>(std::as_const(*this).Find(index, sub));
}

bool TovaObjectDictionary::HasObject(std::uint16_t index) const
{
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), Key(index, 0),
                                     [](const TovaEntry& e, std::uint32_t k) { return Key(e) < k; });
    // A lower bound on sub 0 lands on the object's first entry, whatever its lowest sub-index is.
    return it != entries_.end() && it->index == index;
}

SdoAbortCode TovaObjectDictionary::CheckUpload(std::uint16_t index, std::uint8_t sub) const
{
    const TovaEntry* e = Find(index, sub);
    if (e == nullptr) return HasObject(index) ? SdoAbortCode::kNoSubIndex : SdoAbortCode::kNoObject;
    if (e->access == TovaAccess::kWriteOnly) return SdoAbortCode::kWriteOnly;
    return SdoAbortCode::kNone;
}

SdoAbortCode TovaObjectDictionary::CheckDownload(std::uint16_t index, std::uint8_t sub, std::uint32_t value,
                                                 int size) const
{
    const TovaEntry* e = Find(index, sub);
    if (e == nullptr) return HasObject(index) ? SdoAbortCode::kNoSubIndex : SdoAbortCode::kNoObject;
    if (e->access == TovaAccess::kReadOnly) return SdoAbortCode::kReadOnly;
    // A size of 0 (length not given) skips the length check.
    if (size != 0 && size != e->size) return SdoAbortCode::kLengthMismatch;
    const std::int64_t v = Interpret(*e, value);
    // With size 0, bits above the entry's size are masked off before the range check, so 0x1FF
    // sent to a one-byte entry is checked as 0xFF.
    if (v < e->min || v > e->max) return SdoAbortCode::kValueRange;
    return SdoAbortCode::kNone;
}

std::uint32_t TovaObjectDictionary::Value(std::uint16_t index, std::uint8_t sub) const
{
    const TovaEntry* e = Find(index, sub);
    return e == nullptr ? 0 : e->value & Mask(e->size);
}

std::int32_t TovaObjectDictionary::SignedValue(std::uint16_t index, std::uint8_t sub) const
{
    const TovaEntry* e = Find(index, sub);
    return e == nullptr ? 0 : static_cast<std::int32_t>(Interpret(*e, e->value));
}

void TovaObjectDictionary::Set(std::uint16_t index, std::uint8_t sub, std::uint32_t value)
{
    TovaEntry* e = FindMutable(index, sub);
    if (e == nullptr) return;
    e->value = value & Mask(e->size);
    if (e->group == TovaGroup::kCalibration) e->stored = e->value;
}

void TovaObjectDictionary::Store(TovaParamSet set)
{
    for (TovaEntry& e : entries_) {
        if (InSet(e, set)) e.stored = e.value;
    }
}

void TovaObjectDictionary::RestoreDefaults(TovaParamSet set)
{
    for (TovaEntry& e : entries_) {
        if (InSet(e, set)) e.stored = e.defaultValue;
    }
}

void TovaObjectDictionary::Reload(TovaParamSet set)
{
    for (TovaEntry& e : entries_) {
        // Calibration entries always take their image, and constant entries stay untouched.
        // Volatile entries return to their defaults only inside the reloaded area, so reset
        // communication leaves volatile application entries as they are.
        if (InSet(e, set) || e.group == TovaGroup::kCalibration) {
            e.value = e.stored;
        } else if (e.group == TovaGroup::kVolatile && InArea(e, set)) {
            e.value = e.defaultValue;
        }
    }
}

}  // namespace orvane::sim

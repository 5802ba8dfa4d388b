/*
 * A fixed-size table of 32-bit values behind one mutex, in which the unset marker stands for "not
 * known". Every accessor checks the index first, so an index past the end does nothing, or reads
 * as unset.
 */
#include "device/ValueCache.h"

namespace orvane {

ValueCache::ValueCache(std::size_t count, std::int32_t unset, ValueRange kept)
    : count_(count), unset_(unset), kept_(kept), values_(count, unset)
{
}

void ValueCache::Store(std::size_t item, std::int64_t value)
{
    // count_ is const, so the bounds check needs no lock.
    if (item >= count_) return;
    std::lock_guard lock(mutex_);
    // A value that kept_ does not hold is stored as the marker. The narrowing cast therefore runs
    // only on held values.
    values_[item] = kept_.Holds(value) ? static_cast<std::int32_t>(value) : unset_;
}

void ValueCache::Unset(std::size_t item)
{
    if (item >= count_) return;
    std::lock_guard lock(mutex_);
    values_[item] = unset_;
}

std::int32_t ValueCache::Fetch(std::size_t item) const
{
    if (item >= count_) return unset_;
    std::lock_guard lock(mutex_);
    return values_[item];
}

std::optional<std::int32_t> ValueCache::Known(std::size_t item) const
{
    // Going through Fetch takes the lock just once. Any entry equal to unset_ reads as unknown.
    const std::int32_t value = Fetch(item);
    if (value == unset_) return std::nullopt;
    return value;
}

std::vector<std::optional<std::int32_t>> ValueCache::Snapshot() const
{
    std::vector<std::optional<std::int32_t>> known;
    // values_ keeps count_ entries from construction through every Clear, so the reserve can be
    // done before locking.
    known.reserve(count_);
    std::lock_guard lock(mutex_);
    for (std::int32_t value : values_) known.push_back(value == unset_ ? std::nullopt : std::optional(value));
    return known;
}

void ValueCache::Clear()
{
    std::lock_guard lock(mutex_);
    // assign refills every slot with the marker and keeps the size at count_.
    values_.assign(count_, unset_);
}

}  // namespace orvane

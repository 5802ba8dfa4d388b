// The last known value of each item of a parameter window, in table order: the value last read
// from the node or last written to it successfully. A failed read or write, a field that holds no
// valid value at a write, and "Clear" make a value unset again. Values outside the table's kept
// range are stored as unset.
//
// Thread rule: any thread; mutex_ guards values_. The window thread reads and clears it while a
// worker stores into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "device/ParameterItem.h"

namespace orvane {

class ValueCache {
public:
    ValueCache(std::size_t count, std::int32_t unset, ValueRange kept);

    std::size_t Size() const { return count_; }
    // An index outside the cache is ignored.
    void Store(std::size_t item, std::int64_t value);
    void Unset(std::size_t item);
    // The raw entry (the unset marker when not known, also outside the cache).
    std::int32_t Fetch(std::size_t item) const;
    std::optional<std::int32_t> Known(std::size_t item) const;
    // Every entry, copied under the lock.
    std::vector<std::optional<std::int32_t>> Snapshot() const;
    void Clear();

private:
    const std::size_t count_;
    const std::int32_t unset_;
    const ValueRange kept_;
    mutable std::mutex mutex_;
    std::vector<std::int32_t> values_;
};

}  // namespace orvane

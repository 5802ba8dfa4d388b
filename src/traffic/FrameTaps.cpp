/*
 * Keeps the tap list copy-on-write: Add and Remove build a new list under mutex_ and swap the
 * pointer in, so Deliver copies only the pointer under the lock and calls each tap outside it.
 */
#include "traffic/FrameTaps.h"

#include <algorithm>
#include <utility>

namespace orvane {

void FrameTaps::Add(std::shared_ptr<FrameTap> tap)
{
    if (tap == nullptr) return;
    std::lock_guard lock(mutex_);
    auto list = std::make_shared<List>(*taps_);
    list->push_back(std::move(tap));
    taps_ = std::move(list);
    any_.store(true);
}

void FrameTaps::Remove(const FrameTap* tap)
{
    std::shared_ptr<const List> old;
    std::lock_guard lock(mutex_);
    auto list = std::make_shared<List>(*taps_);
    std::erase_if(*list, [tap](const std::shared_ptr<FrameTap>& entry) { return entry.get() == tap; });
    any_.store(!list->empty());
    // old is declared before lock, so the replaced list, and any tap only it still holds, is
    // released after mutex_ is unlocked.
    old = std::exchange(taps_, std::move(list));
}

void FrameTaps::Deliver(const CanFrame& frame, std::chrono::steady_clock::time_point now) const
{
    if (!any_.load(std::memory_order_relaxed)) return;
    std::shared_ptr<const List> taps;
    {
        std::lock_guard lock(mutex_);
        taps = taps_;
    }
    for (const std::shared_ptr<FrameTap>& tap : *taps) tap->OnFrame(frame, now);
}

}  // namespace orvane

/*
 * Looks up a detailed text in the mutex-guarded map and falls back to QtBusDefaultText, called
 * after the lock is released.
 */
#include "canserver/qtbus/ErrorTextTable.h"

#include "canserver/qtbus/QtBusResult.h"

namespace orvane {

void ErrorTextTable::Set(std::int32_t number, std::string text)
{
    std::lock_guard lock(mutex_);
    texts_[number] = std::move(text);
}

std::optional<std::string> ErrorTextTable::Get(std::int32_t number) const
{
    {
        std::lock_guard lock(mutex_);
        const auto found = texts_.find(number);
        if (found != texts_.end()) return found->second;
    }
    // The inner scope has released the lock before the default text is asked for.
    return QtBusDefaultText(number);
}

}  // namespace orvane

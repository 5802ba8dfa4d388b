/*
 * Append trims the oldest lines before adding, so the list never exceeds kMaxLines.
 */
#include "traffic/MessageList.h"

#include <utility>

namespace orvane {

void MessageList::Append(std::string line)
{
    while (lines_.size() >= kMaxLines) lines_.pop_front();
    lines_.push_back(std::move(line));
}

void MessageList::Clear()
{
    lines_.clear();
}

}  // namespace orvane

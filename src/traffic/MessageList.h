// The model of a port's message list box: lines in arrival order, at most kMaxLines, the newest
// line selected.
//
// Thread rule: not guarded. Only the window thread uses a MessageList; other threads hand their
// lines to the MessageLog, which the window thread drains into its MessageList.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace orvane {

class MessageList {
public:
    static constexpr std::size_t kMaxLines = 100;

    // Appends line at the end; when the list already holds kMaxLines lines the oldest goes first.
    void Append(std::string line);
    void Clear();

    const std::deque<std::string>& Lines() const { return lines_; }
    std::size_t Count() const { return lines_.size(); }
    // Row of the selected line: always the last one, -1 when the list is empty.
    int Selected() const { return static_cast<int>(lines_.size()) - 1; }

private:
    std::deque<std::string> lines_;
};

}  // namespace orvane

// "Find" over a Trace window's shown rows: the next (or previous) row whose text contains a needle
// (case-insensitive), going round the end once, a bounded number of rows per step so that the
// window thread can search millions of rows between its other work.
//
// Thread rule: one thread (the window thread); textOf runs inside Continue on that thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace orvane {

class TraceRowSearch {
public:
    enum class Step { Going, Found, NotFound };
    using TextOf = std::function<std::string(std::uint64_t row)>;

    // A search over rows [0, rowCount) for needle, beginning after (forward) or before (backward)
    // from; from at or beyond rowCount begins at the end (forward: at row 0).
    void Start(std::string_view needle, std::uint64_t from, bool forward, std::uint64_t rowCount);
    // Looks at up to budget rows: Found (FoundRow), NotFound (every row looked at, or no search),
    // or Going (call again).
    Step Continue(std::uint64_t budget, const TextOf& textOf);
    // The rows [0, count) went: rows move up by count; a search whose rows all went ends.
    void RowsRemovedAtTop(std::uint64_t count);
    void Cancel() { active_ = false; }
    bool Active() const { return active_; }
    std::uint64_t FoundRow() const { return found_; }
    // Rows looked at so far of this search.
    std::uint64_t Looked() const { return looked_; }

private:
    bool Contains(const std::string& text) const;

    std::string needle_;  // lower-case
    bool active_ = false;
    bool forward_ = true;
    std::uint64_t rowCount_ = 0;
    std::uint64_t next_ = 0;  // the row looked at next
    std::uint64_t looked_ = 0;
    std::uint64_t remaining_ = 0;  // rows still to be looked at
    std::uint64_t found_ = 0;
};

// ASCII lower case of text.
std::string LowerAscii(std::string_view text);

}  // namespace orvane

/*
 * Finds, step by step, the next or previous row whose text contains a needle, ignoring ASCII case.
 * Start lowers the needle, places next_ beside from with wraparound, and sets remaining_ to the
 * row count so that each row is looked at once. Continue then checks up to budget rows per call
 * through textOf, moving next_ cyclically. RowsRemovedAtTop keeps next_ and remaining_ valid when
 * older rows go between calls.
 */
#include "trace/TraceRowSearch.h"

#include <algorithm>

namespace orvane {

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        // Only ASCII A to Z change; any other byte, including UTF-8, stays as it is.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

void TraceRowSearch::Start(std::string_view needle, std::uint64_t from, bool forward, std::uint64_t rowCount)
{
    needle_ = LowerAscii(needle);
    forward_ = forward;
    rowCount_ = rowCount;
    looked_ = 0;
    remaining_ = rowCount;
    // No rows or an empty needle leaves the search inactive, so Continue reports NotFound at once.
    active_ = rowCount > 0 && !needle_.empty();
    if (!active_) return;
    // Example with 10 rows: forward from 9 goes to 0, backward from 0 goes to 9, and a from of 10
    // or more starts forward at 0 or backward at 9.
    if (from >= rowCount)
        next_ = forward ? 0 : rowCount - 1;
    else if (forward)
        next_ = from + 1 == rowCount ? 0 : from + 1;
    else
        next_ = from == 0 ? rowCount - 1 : from - 1;
}

bool TraceRowSearch::Contains(const std::string& text) const
{
    const auto hit = std::search(
        text.begin(), text.end(), needle_.begin(), needle_.end(),
        [](char a, char b) { return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b; });
    return hit != text.end();
}

TraceRowSearch::Step TraceRowSearch::Continue(std::uint64_t budget, const TextOf& textOf)
{
    for (std::uint64_t i = 0; active_ && i < budget; ++i) {
        // With 10 rows, searching forward from 5 looks at 6 to 9, then 0 to 5, so the starting row
        // comes last.
        if (remaining_ == 0) {
            active_ = false;
            return Step::NotFound;
        }
        const std::uint64_t row = next_;
        ++looked_;
        --remaining_;
        if (forward_)
            next_ = row + 1 == rowCount_ ? 0 : row + 1;
        else
            next_ = row == 0 ? rowCount_ - 1 : row - 1;
        if (Contains(textOf(row))) {
            active_ = false;
            found_ = row;
            return Step::Found;
        }
    }
    // When the budget ends exactly on the last row, NotFound is reported now rather than on the
    // next call.
    if (active_ && remaining_ == 0) active_ = false;
    return active_ ? Step::Going : Step::NotFound;
}

void TraceRowSearch::RowsRemovedAtTop(std::uint64_t count)
{
    if (!active_) return;
    if (count >= rowCount_) {
        active_ = false;
        return;
    }
    rowCount_ -= count;
    // Example: 10 rows with 3 removed turn next_ 5 into 2; if next_ was among the removed rows,
    // forward restarts at 0 and backward at the new last row.
    next_ = next_ >= count ? next_ - count : (forward_ ? 0 : rowCount_ - 1);
    // A row may then be looked at twice, never left out.
    remaining_ = std::min(remaining_, rowCount_);
}

}  // namespace orvane

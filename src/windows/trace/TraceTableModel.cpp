/*
 * Presents a FrameStoreView snapshot as a flat Qt table. Each row maps either to a contiguous run
 * of entries starting at allFirst_ or, when filtered, to the sorted matches_ list read from
 * matchFront_. SetView takes each new snapshot, first removing the rows of entries it no longer
 * holds and then, when unfiltered, appending rows for new entries. In filtered mode rows arrive
 * only through AddMatches after ShowMatches. Cell texts are built on demand by ColumnText from the
 * snapshot record, the time mode and the display format.
 */
#include "windows/trace/TraceTableModel.h"

#include <algorithm>
#include <limits>

namespace orvane {

namespace {

// Qt counts rows in int, so the rows reported to views are capped here, while known_ keeps the
// full count.
constexpr std::uint64_t kMaxRows = std::numeric_limits<int>::max();

QString Text(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

int TraceTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid()) return 0;
    return static_cast<int>(std::min(known_, kMaxRows));
}

int TraceTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kTraceColumnNames.size());
}

QVariant TraceTableModel::data(const QModelIndex& index, int role) const
{
    // Rows past known_, or with a negative number, give an empty QVariant for every role.
    if (!index.isValid() || index.row() < 0 || static_cast<std::uint64_t>(index.row()) >= known_) return {};
    if (role == Qt::DisplayRole)
        return Text(ColumnText(static_cast<std::uint64_t>(index.row()), index.column()));
    // Only the DLC column is right-aligned.
    if (role == Qt::TextAlignmentRole && index.column() == kColumnDlc)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant TraceTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    if (section < 0 || section >= static_cast<int>(kTraceColumnNames.size())) return {};
    const std::string_view name = kTraceColumnNames[static_cast<std::size_t>(section)];
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

std::uint64_t TraceTableModel::Rows() const
{
    return known_;
}

std::uint64_t TraceTableModel::EntryOf(std::uint64_t row) const
{
    // Example: unfiltered with allFirst_ = 1000, row 5 is entry 1005; filtered, row 5 is
    // matches_[matchFront_ + 5].
    return filtered_ ? matches_[matchFront_ + row] : allFirst_ + row;
}

std::uint64_t TraceTableModel::SetView(FrameStoreView view)
{
    // Rows of entries the new snapshot no longer holds go first, read from the old snapshot.
    const std::uint64_t removed = DropRowsBefore(view.First());
    view_ = std::move(view);
    // start_ is set once, from the first record of the first non-empty snapshot, and later
    // snapshots keep it as the SinceStart reference.
    if (!start_ && view_.Size() > 0) start_ = view_.Record(view_.First()).timeStamp;
    if (!filtered_) {
        if (allFirst_ < view_.First()) allFirst_ = view_.First();  // entries gone before they were rows
        // Example: End 1200 with allFirst_ 1000 and known_ 150 gives 200 rows, so 50 are inserted.
        const std::uint64_t rows = view_.End() > allFirst_ ? view_.End() - allFirst_ : 0;
        InsertRows(rows - known_);
    }
    return removed;
}

void TraceTableModel::InsertRows(std::uint64_t count)
{
    if (count == 0) return;
    // Past the cap, rows are only counted; Qt is not told about them because it could not address
    // them.
    if (known_ >= kMaxRows) {
        known_ += count;
        return;
    }
    // The rows of the new entries go in as one insertion.
    beginInsertRows({}, static_cast<int>(known_), static_cast<int>(std::min(known_ + count, kMaxRows) - 1));
    known_ += count;
    endInsertRows();
}

std::uint64_t TraceTableModel::DropRowsBefore(std::uint64_t first)
{
    std::uint64_t gone = 0;
    if (filtered_) {
        const auto front = matches_.begin() + static_cast<std::ptrdiff_t>(matchFront_);
        // matches_ is sorted, so lower_bound counts the live matches whose entries lie before
        // first.
        gone = static_cast<std::uint64_t>(std::lower_bound(front, matches_.end(), first) - front);
    } else if (allFirst_ < first) {
        // Example: allFirst_ 1000, first 1030 and known_ 20 give 20 gone rows and allFirst_ 1020;
        // SetView then raises allFirst_ to 1030.
        gone = std::min(first - allFirst_, known_);
    }
    if (gone == 0) return 0;
    // Dropped entries are always the oldest, so the removed rows are the top ones, starting at row
    // 0.
    beginRemoveRows({}, 0, static_cast<int>(std::min(gone, kMaxRows) - 1));
    known_ -= gone;
    if (filtered_) {
        matchFront_ += gone;
        // The list sheds its front now and then rather than on every drop.
        if (matchFront_ > 65536 && matchFront_ * 2 > matches_.size()) {
            matches_.erase(matches_.begin(), matches_.begin() + static_cast<std::ptrdiff_t>(matchFront_));
            matchFront_ = 0;
        }
    } else {
        allFirst_ += gone;
    }
    endRemoveRows();
    return gone;
}

void TraceTableModel::ShowAll()
{
    // The reset shows every entry of the current snapshot as a row, in order.
    beginResetModel();
    filtered_ = false;
    matches_.clear();
    matchFront_ = 0;
    allFirst_ = view_.First();
    known_ = view_.Size();
    endResetModel();
}

void TraceTableModel::ShowMatches()
{
    beginResetModel();
    // Filtered mode starts with no rows; rows appear only as AddMatches delivers entries.
    filtered_ = true;
    matches_.clear();
    matchFront_ = 0;
    known_ = 0;
    endResetModel();
}

void TraceTableModel::AddMatches(const std::vector<std::uint64_t>& entries)
{
    if (!filtered_ || entries.empty()) return;
    // Only entries after the last match and still held: a late batch never repeats or reorders.
    const std::uint64_t after = matches_.empty() ? view_.First() : matches_.back() + 1;
    auto from = std::lower_bound(entries.begin(), entries.end(), std::max(after, view_.First()));
    auto to = std::lower_bound(from, entries.end(), view_.End());
    if (from == to) return;
    matches_.insert(matches_.end(), from, to);
    InsertRows(static_cast<std::uint64_t>(to - from));
}

void TraceTableModel::SetTimeMode(TraceTimeMode mode)
{
    timeMode_ = mode;
    // Every time cell can change with the mode, so the whole time column is reported as changed.
    if (Rows() > 0) emit dataChanged(index(0, kColumnTime), index(rowCount() - 1, kColumnTime));
}

void TraceTableModel::SetDisplayFormat(int format)
{
    format_ = format;
    if (Rows() > 0) emit dataChanged(index(0, kColumnDecoded), index(rowCount() - 1, kColumnDecoded));
}

std::optional<std::uint64_t> TraceTableModel::Reference(std::uint64_t row) const
{
    // SincePrevious uses the previous shown row, which under a filter is the previous match; row 0
    // has no reference.
    if (timeMode_ == TraceTimeMode::SinceStart) return start_;
    if (timeMode_ == TraceTimeMode::SincePrevious && row > 0) return view_.Record(EntryOf(row - 1)).timeStamp;
    return std::nullopt;
}

std::string TraceTableModel::ColumnText(std::uint64_t row, int column) const
{
    const std::uint64_t n = EntryOf(row);
    const TraceRecord& record = view_.Record(n);
    switch (column) {
        case kColumnTime:
            return TraceTimeText(timeMode_, record.timeStamp, Reference(row));
        case kColumnDir:
            return TraceDirText(record.kind);
        case kColumnId:
            return TraceIdText(record);
        case kColumnDlc:
            return TraceDlcText(record);
        case kColumnData:
            return TraceDataText(view_, n);
        case kColumnDecoded:
            return decoder_.Decoded(view_, n, format_);
        default:
            return {};
    }
}

std::array<std::string, 6> TraceTableModel::RowTexts(std::uint64_t row) const
{
    std::array<std::string, 6> texts;
    // ColumnText is asked for column indexes 0 to 5 in turn, and each text is stored at its column
    // index.
    for (int column = 0; column < static_cast<int>(texts.size()); ++column)
        texts[static_cast<std::size_t>(column)] = ColumnText(row, column);
    return texts;
}

std::string TraceTableModel::DecodedText(std::uint64_t row) const
{
    return ColumnText(row, kColumnDecoded);
}

std::vector<std::uint64_t> TraceTableModel::ShownEntries() const
{
    // Filtered mode copies the live part of matches_; unfiltered mode lists the consecutive
    // entries from allFirst_.
    if (filtered_) return {matches_.begin() + static_cast<std::ptrdiff_t>(matchFront_), matches_.end()};
    std::vector<std::uint64_t> entries;
    entries.reserve(known_);
    for (std::uint64_t row = 0; row < known_; ++row) entries.push_back(allFirst_ + row);
    return entries;
}

}  // namespace orvane

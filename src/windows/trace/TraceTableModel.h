// The rows of a Trace window: every entry of a store's snapshot, or the entries a filter matched,
// decoded only when a row is shown (data()).
//
// A new snapshot adds the rows of its new entries (rowsInserted) and takes away those of entries
// the store dropped (rowsRemoved at the top); the model is reset only when the filter changes.
//
// Thread rule: window thread only. The snapshot is immutable and the model's own.
#pragma once

#include <QAbstractTableModel>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "trace/TraceRowText.h"
#include "traffic/FrameStore.h"

namespace orvane {

class TraceTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A newer (or the same) snapshot of the store. Returns the rows it took away at the top.
    std::uint64_t SetView(FrameStoreView view);
    const FrameStoreView& View() const { return view_; }

    // Every entry of the snapshot is a row.
    void ShowAll();
    // Only the entries AddMatches hands over are rows (none at first).
    void ShowMatches();
    bool Filtered() const { return filtered_; }
    // Entry numbers in ascending order, after every match so far, within the snapshot.
    void AddMatches(const std::vector<std::uint64_t>& entries);

    void SetTimeMode(TraceTimeMode mode);
    void SetDisplayFormat(int format);
    int DisplayFormat() const { return format_; }

    std::uint64_t Rows() const;
    // The entry of a row (row < Rows()).
    std::uint64_t EntryOf(std::uint64_t row) const;
    // The texts of a row's columns, as shown.
    std::array<std::string, 6> RowTexts(std::uint64_t row) const;
    // The decoded text of a row (what "Find" searches).
    std::string DecodedText(std::uint64_t row) const;
    // The entries shown, in order (a copy, for saving the shown rows).
    std::vector<std::uint64_t> ShownEntries() const;

private:
    std::string ColumnText(std::uint64_t row, int column) const;
    std::optional<std::uint64_t> Reference(std::uint64_t row) const;
    // Takes away the rows of entries before first; returns their count.
    std::uint64_t DropRowsBefore(std::uint64_t first);
    void InsertRows(std::uint64_t count);

    FrameStoreView view_;
    bool filtered_ = false;
    // Unfiltered: rows are the entries [allFirst_, view_.End()).
    std::uint64_t allFirst_ = 0;
    // Filtered: rows are matches_[matchFront_ ...].
    std::vector<std::uint64_t> matches_;
    std::size_t matchFront_ = 0;
    // The rows the model has announced (rowsInserted less rowsRemoved).
    std::uint64_t known_ = 0;
    TraceTimeMode timeMode_ = TraceTimeMode::Absolute;
    int format_ = 0;
    // The stamp of the first entry the window saw ("Since start").
    std::optional<std::uint64_t> start_;
    mutable TraceRowDecoder decoder_;
};

}  // namespace orvane

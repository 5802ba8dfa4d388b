/*
 * Shows the NodeMonitor's nodes in a sortable table, refreshed by a timer only while the window is
 * visible. Each refresh takes one snapshot, turns it into rows with MakeNodeOverviewRows, and
 * writes each row into the source model at the position rows_ remembers for that node. A node
 * therefore keeps its model row for the window's lifetime. A sort proxy orders rows by per-cell
 * sort keys, and the label under the table counts the nodes and those with lost heartbeats.
 */
#include "windows/canopen/NodeOverviewDialog.h"

#include <QBrush>
#include <QHeaderView>
#include <QLabel>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <chrono>

#include "canopen/NodeMonitor.h"
#include "canopen/NodeOverviewRows.h"

namespace orvane {

namespace {

// Role holding each cell's sort key, so columns sort by key rather than by displayed text.
constexpr int kSortRole = Qt::UserRole + 1;

QColor RowColour(const NodeOverviewRow& row)
{
    // A lost heartbeat takes precedence over a fault: a node with both is shown light red, not
    // light orange.
    if (row.heartbeatLost) return QColor(255, 200, 200);
    if (row.faulty) return QColor(255, 235, 190);
    // The invalid colour means the default background; UpdateRow turns it into an empty brush.
    return {};
}

}  // namespace

NodeOverviewDialog::NodeOverviewDialog(QWidget* owner, NodeMonitor& monitor)
    : ChildDialog(owner), monitor_(monitor)
{
    setWindowTitle(QStringLiteral("Node Overview"));
    model_ = new QStandardItemModel(0, kNodeOverviewColumns, this);
    QStringList headers;
    for (const std::string& header : NodeOverviewHeaders()) headers.append(QString::fromStdString(header));
    model_->setHorizontalHeaderLabels(headers);
    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(model_);
    // Header clicks sort by kSortRole through this proxy, not by the shown text.
    sorted_->setSortRole(kSortRole);
    sorted_->setDynamicSortFilter(true);

    table_ = new QTableView;
    table_->setModel(sorted_);
    table_->setSortingEnabled(true);
    table_->sortByColumn(kNodeColumn, Qt::AscendingOrder);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setAlternatingRowColors(false);
    // This text stays until a refresh has rows, because Refresh leaves the label alone for an
    // empty snapshot.
    summary_ = new QLabel(QStringLiteral("No node heard yet"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addWidget(summary_);
    resize(900, 320);

    // The timer is only set up here; showEvent starts it and hideEvent stops it, so a hidden
    // window takes no snapshots.
    refreshTimer_.setInterval(kRefreshMilliseconds);
    connect(&refreshTimer_, &QTimer::timeout, this, &NodeOverviewDialog::Refresh);
}

void NodeOverviewDialog::showEvent(QShowEvent* event)
{
    ChildDialog::showEvent(event);
    // Refreshes at once, so the table is filled when shown rather than one tick later.
    Refresh();
    refreshTimer_.start();
}

void NodeOverviewDialog::hideEvent(QHideEvent* event)
{
    refreshTimer_.stop();
    ChildDialog::hideEvent(event);
}

void NodeOverviewDialog::Refresh()
{
    const auto now = std::chrono::steady_clock::now();
    const std::vector<NodeOverviewRow> rows = MakeNodeOverviewRows(monitor_.Snapshot(now), now);
    // Rows stay in place: sorting and the selection survive the refresh.
    sorted_->setDynamicSortFilter(false);
    int lost = 0;
    for (const NodeOverviewRow& row : rows) {
        UpdateRow(RowOf(row.nodeId), row);
        if (row.heartbeatLost) ++lost;
    }
    sorted_->setDynamicSortFilter(true);
    sorted_->invalidate();
    // An empty snapshot changes neither the summary nor the rows; rows are never removed, so a
    // node missing from a snapshot keeps its last row.
    if (rows.empty()) return;
    // For example, 3 rows with 1 lost gives "3 node(s) heard, 1 with heartbeats lost".
    QString text = QStringLiteral("%1 node(s) heard").arg(rows.size());
    if (lost > 0) text += QStringLiteral(", %1 with heartbeats lost").arg(lost);
    summary_->setText(text);
}

int NodeOverviewDialog::RowOf(int nodeId)
{
    // Model rows are only ever appended, so a stored row index stays valid.
    if (const auto found = rows_.find(nodeId); found != rows_.end()) return found->second;
    QList<QStandardItem*> items;
    // A new node gets a row of empty items at the end, one per column, which UpdateRow then fills.
    for (int column = 0; column < kNodeOverviewColumns; ++column) items.append(new QStandardItem);
    model_->appendRow(items);
    const int row = model_->rowCount() - 1;
    rows_[nodeId] = row;
    return row;
}

void NodeOverviewDialog::UpdateRow(int row, const NodeOverviewRow& data)
{
    const QColor colour = RowColour(data);
    for (int column = 0; column < kNodeOverviewColumns; ++column) {
        QStandardItem* item = model_->item(row, column);
        const QString text = QString::fromStdString(data.texts[static_cast<std::size_t>(column)]);
        // An unchanged text is not set again. The sort key and background are written on every
        // refresh whatever their value.
        if (item->text() != text) item->setText(text);
        item->setData(data.keys[static_cast<std::size_t>(column)], kSortRole);
        // Every cell gets the same background; the empty brush clears a colour left from an
        // earlier refresh.
        item->setData(colour.isValid() ? QBrush(colour) : QBrush(), Qt::BackgroundRole);
    }
}

}  // namespace orvane

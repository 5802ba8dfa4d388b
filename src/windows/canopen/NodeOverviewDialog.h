// The "Node Overview" window of a port: one row per node heard on the bus with its NMT state, when
// it was last heard, its heartbeat interval (marked when its heartbeats stopped) and its
// emergencies. The figures are the port's NodeMonitor's; this window only shows them.
//
// Thread rule: window thread only. The monitor is fed on the CAN server's callback threads; this
// window takes a snapshot of it a few times a second while it is shown (merged refresh: one
// snapshot per tick, whatever the number of frames in between), so a flooded bus costs it nothing
// more.
#pragma once

#include <QTimer>
#include <map>

#include "ui/ChildDialog.h"

class QLabel;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace orvane {

class NodeMonitor;
struct NodeOverviewRow;

class NodeOverviewDialog : public ChildDialog {
    Q_OBJECT
public:
    static constexpr int kRefreshMilliseconds = 250;

    NodeOverviewDialog(QWidget* owner, NodeMonitor& monitor);

    // Takes a snapshot of the monitor and updates the rows (the timer's work, also for tests).
    void Refresh();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateRow(int row, const NodeOverviewRow& data);
    int RowOf(int nodeId);

    NodeMonitor& monitor_;
    QStandardItemModel* model_;
    QSortFilterProxyModel* sorted_;
    QTableView* table_;
    QLabel* summary_;
    QTimer refreshTimer_;
    std::map<int, int> rows_;  // node ID -> row of model_
};

}  // namespace orvane

// The "Set Time Interval for SYNC" window of a port: the seconds between timed SYNC frames.
//
// Thread rule: window thread only.
#pragma once

#include <functional>

#include "ui/ChildDialog.h"

class QLineEdit;

namespace orvane {

class SyncIntervalDialog : public ChildDialog {
    Q_OBJECT
public:
    // interval gives the port's syncIntervalSeconds; apply sets a new interval and restarts the
    // timed-SYNC worker.
    SyncIntervalDialog(QWidget* owner, std::function<int()> interval, std::function<void(int seconds)> apply);

    // The field shows the current interval in decimal.
    void LoadState() override;

private:
    void Apply();

    std::function<int()> interval_;
    std::function<void(int)> apply_;
    QLineEdit* seconds_;
};

}  // namespace orvane

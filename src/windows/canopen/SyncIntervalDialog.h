// The "Set Time Interval for SYNC" window of a port: the seconds between timed SYNC frames.
//
// Thread rule: window thread only.
#pragma once

#include <functional>

#include "ui/ChildDialog.h"

class QLineEdit;

namespace orvane {

class Prompter;

class SyncIntervalDialog : public ChildDialog {
    Q_OBJECT
public:
    // interval gives the port's syncIntervalSeconds; apply sets a new interval and restarts the
    // timed-SYNC worker. A field that is not a whole number of seconds in range is refused in an
    // "Invalid Value" box and changes nothing.
    SyncIntervalDialog(QWidget* owner, Prompter& prompter, std::function<int()> interval,
                       std::function<void(int seconds)> apply);

    // The field shows the current interval in decimal.
    void LoadState() override;

private:
    // True when the field was taken.
    bool Apply();

    Prompter& prompter_;
    std::function<int()> interval_;
    std::function<void(int)> apply_;
    QLineEdit* seconds_;
};

}  // namespace orvane

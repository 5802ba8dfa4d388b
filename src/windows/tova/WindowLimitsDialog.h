// The "Window Upper and Lower Limit Values" window: the upper and lower window limits of the 64
// analog channels of one TOVA node in 16 columns ("Ch. 0-3" ... "Ch. 60-63") of four channels, each
// an upper-limit field above a lower-limit field; "Set upper limit for all channels to:" and "Set
// lower limit for all channels to:" with a "Set" each; the "Exceed Counter:" with its own "Read" and
// "Write"; and the node's "Window mode enabled?" and "Global analog input interrupt enabled?" flags,
// read at opening and only shown.
// Read, Write, both Set buttons and the exceed counter stay silent on a missing or invalid node ID;
// "Save" stays enabled while a read or write runs; closing the window ends a running read or write.
//
// Thread rule: window thread only (see ParameterWindow).
#pragma once

#include <cstdint>

#include "windows/tova/ParameterWindow.h"

class QCheckBox;
class QLineEdit;

namespace orvane {

class WindowLimitsDialog : public ParameterWindow {
    Q_OBJECT
public:
    WindowLimitsDialog(QWidget* owner, PortSession& session, Prompter& prompter);

protected:
    void Opened(int nodeId) override;
    void TaskEnded(const TaskReport& report) override;

private:
    QWidget* BuildLimits();
    QLayout* BuildExceedCounter();
    void ReadExceedCounter();
    void WriteExceedCounter();

    QLineEdit* exceed_ = nullptr;
    QCheckBox* windowMode_ = nullptr;
    QCheckBox* interrupts_ = nullptr;
};

}  // namespace orvane

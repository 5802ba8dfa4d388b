// The "Delta Values" window: the delta-change thresholds of the 64 analog channels of one TOVA node
// in 8 columns of 8 ("Ch. 0-7" ... "Ch. 56-63"), "Set all channels to:" with its "Set", and the
// node's "Delta change mode enabled?" and "Global analog input interrupt enabled?" flags, read at
// opening and only shown (checked, unchecked, or partly checked when the read failed).
// Read, Write and Set stay silent on a missing or invalid node ID; "Save" stays enabled while a
// read or write runs; closing the window ends a running read or write.
//
// Thread rule: window thread only (see ParameterWindow).
#pragma once

#include "windows/tova/ParameterWindow.h"

class QCheckBox;
class QLineEdit;

namespace orvane {

class DeltaValuesDialog : public ParameterWindow {
    Q_OBJECT
public:
    DeltaValuesDialog(QWidget* owner, PortSession& session, Prompter& prompter);

protected:
    void Opened(int nodeId) override;
    void TaskEnded(const TaskReport& report) override;

private:
    QWidget* BuildChannels();
    QCheckBox* deltaMode_ = nullptr;
    QCheckBox* interrupts_ = nullptr;
};

}  // namespace orvane

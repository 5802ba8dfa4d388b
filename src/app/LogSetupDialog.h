// The "Save data to file setup" window: chooses the port's log file and switches logging.
//
// Thread rule: window thread only. The MessageLog belongs to the port window and outlives this;
// the prompter outlives every window.
#pragma once

#include "ui/ChildDialog.h"

class QCheckBox;
class QLineEdit;

namespace orvane {

class FileDialogs;
class MessageLog;
class Prompter;

class LogSetupDialog : public ChildDialog {
    Q_OBJECT
public:
    LogSetupDialog(QWidget* owner, MessageLog& log, FileDialogs& fileDialogs, Prompter& prompter);

    // "Filename:" shows the log file name or "<None selected>"; the box shows whether logging is on
    // (off after a write error stopped it).
    void LoadState() override;
    // Called with every list refresh: when logging this window switched on has stopped by itself
    // (a write error), the check box shows it at once.
    void FollowLogging();

private:
    void Browse();
    // Switches logging as the box says; a file that cannot be opened is said in an "Error" box and
    // the box is cleared.
    void Apply();

    MessageLog& log_;
    FileDialogs& fileDialogs_;
    Prompter& prompter_;
    QLineEdit* fileName_;
    QCheckBox* saveData_;
    bool appliedOn_ = false;  // logging was on after the last LoadState or Apply
};

}  // namespace orvane

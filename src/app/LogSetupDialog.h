// The "Save data to file setup" window: chooses the port's log file and switches logging.
//
// Thread rule: window thread only. The MessageLog belongs to the port window and outlives this.
#pragma once

#include "ui/ChildDialog.h"

class QCheckBox;
class QLineEdit;

namespace orvane {

class FileDialogs;
class MessageLog;

class LogSetupDialog : public ChildDialog {
    Q_OBJECT
public:
    LogSetupDialog(QWidget* owner, MessageLog& log, FileDialogs& fileDialogs);

    // "Filename:" shows the log file name or "<None selected>"; the box shows whether logging is on.
    void LoadState() override;

private:
    void Browse();
    void Apply();

    MessageLog& log_;
    FileDialogs& fileDialogs_;
    QLineEdit* fileName_;
    QCheckBox* saveData_;
};

}  // namespace orvane

// FileDialogs with Qt's own file dialog, starting in the user's home folder.
//
// Thread rule: window thread only.
#pragma once

#include <memory>

#include "ui/FileDialogs.h"

class QFileDialog;

namespace orvane {

class QtFileDialogs : public FileDialogs {
public:
    QString ChooseLogFile(QWidget* owner) override;
    QString ChooseCsvFile(QWidget* owner) override;

    // The "Select log file" save dialog, set up but not shown.
    static std::unique_ptr<QFileDialog> MakeLogFileDialog(QWidget* owner);
};

}  // namespace orvane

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
    QString ChooseCalibrationFile(QWidget* owner, CalibrationFileUse use) override;
    QString ChooseNodeConfigToSave(QWidget* owner, const QString& suggestedName) override;
    QString ChooseNodeConfigToOpen(QWidget* owner) override;
    QString ChooseEdsFile(QWidget* owner) override;
    QString ChooseDcfToSave(QWidget* owner, const QString& suggestedName) override;
    QString ChooseCsvFile(QWidget* owner) override;
    QString ChooseTraceFileToOpen(QWidget* owner) override;
    QString ChooseTraceFileToSave(QWidget* owner) override;
    QString ChooseReplayFile(QWidget* owner) override;

    // The "Select log file" save dialog, set up but not shown.
    static std::unique_ptr<QFileDialog> MakeLogFileDialog(QWidget* owner);
    // The calibration file's "Select file" dialog, set up but not shown: saving offers ".tcc"
    // files, opening ".tcc" (chosen first) and ".csv" files. No suffix is added to a typed name,
    // and saving over an existing file asks first, with No the default.
    static std::unique_ptr<QFileDialog> MakeCalibrationFileDialog(QWidget* owner, CalibrationFileUse use);
};

}  // namespace orvane

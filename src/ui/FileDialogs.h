// The file dialogs of the program's windows, behind an interface so that tests can choose files.
//
// Thread rule: window thread only.
#pragma once

#include <QString>

class QWidget;

namespace orvane {

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The log file's save dialog ("Select log file"); empty when the user cancels.
    virtual QString ChooseLogFile(QWidget* owner) = 0;
    // The save dialog of a CSV export ("Export to CSV file"); empty when the user cancels.
    virtual QString ChooseCsvFile(QWidget* owner) = 0;
};

}  // namespace orvane

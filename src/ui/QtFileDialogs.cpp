/*
 * Opens Qt's non-native file dialogs for each kind of file the program reads or writes, each
 * starting in the home folder. The log and calibration dialogs are set up by the Make functions
 * and run by ChosenFile, so tests can get a configured dialog without showing it. The other
 * choices use QFileDialog's static helpers or a local dialog. Every Choose method returns an empty
 * string when the user cancels.
 */
#include "ui/QtFileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace orvane {

std::unique_ptr<QFileDialog> QtFileDialogs::MakeLogFileDialog(QWidget* owner)
{
    auto dialog = std::make_unique<QFileDialog>(owner, QStringLiteral("Select log file"), QDir::homePath());
    // Save mode with AnyFile, so a name that does not exist yet can be typed.
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The pattern part after each name is hidden from view; no default suffix is appended, and
    // choosing an existing file is fine because the log is appended to.
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails |
                       QFileDialog::DontConfirmOverwrite);
    // The first filter is preselected, so text files are listed first.
    const QStringList filters = {QStringLiteral("Text Files (.txt) (*.txt)"),
                                 QStringLiteral("Log Files (.log) (*.log)")};
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.front());
    return dialog;
}

std::unique_ptr<QFileDialog> QtFileDialogs::MakeCalibrationFileDialog(QWidget* owner, CalibrationFileUse use)
{
    auto dialog = std::make_unique<QFileDialog>(owner, QStringLiteral("Select file"), QDir::homePath());
    // Opening needs an existing file, while saving takes any name.
    const bool save = use == CalibrationFileUse::Save;
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Saving over an existing file asks first ("... already exists. Do you want to replace it?").
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    QStringList filters = {QStringLiteral("TOVA Calibration Constants Files (.tcc) (*.tcc)")};
    // The .csv filter is offered only when opening.
    if (!save) filters.append(QStringLiteral("Comma Separated Variable Files (.csv) (*.csv)"));
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.front());
    return dialog;
}

namespace {

QString ChosenFile(QFileDialog& dialog)
{
    // Cancelling, or accepting with nothing selected, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

QString QtFileDialogs::ChooseLogFile(QWidget* owner)
{
    // The temporary unique_ptr keeps the dialog alive until ChosenFile returns, and deletes it at
    // the end of the statement.
    return ChosenFile(*MakeLogFileDialog(owner));
}

QString QtFileDialogs::ChooseCalibrationFile(QWidget* owner, CalibrationFileUse use)
{
    return ChosenFile(*MakeCalibrationFileDialog(owner, use));
}

namespace {

// Shared by the node configuration export and import dialogs.
const QString kNodeConfigFilter = QStringLiteral("Node configuration files (*.toml)");

}  // namespace

QString QtFileDialogs::ChooseNodeConfigToSave(QWidget* owner, const QString& suggestedName)
{
    // The suggested name is joined to the home folder path, so the dialog opens there with that
    // name filled in.
    return QFileDialog::getSaveFileName(owner, QStringLiteral("Export Node Configuration"),
                                        QDir::home().filePath(suggestedName), kNodeConfigFilter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

QString QtFileDialogs::ChooseNodeConfigToOpen(QWidget* owner)
{
    return QFileDialog::getOpenFileName(owner, QStringLiteral("Import Node Configuration"), QDir::homePath(),
                                        kNodeConfigFilter, nullptr, QFileDialog::DontUseNativeDialog);
}

QString QtFileDialogs::ChooseEdsFile(QWidget* owner)
{
    // Both letter cases of each suffix are listed, so upper-case file names match as well.
    return QFileDialog::getOpenFileName(owner, QStringLiteral("Select EDS file"), QDir::homePath(),
                                        QStringLiteral("Device description files (*.eds *.dcf *.EDS *.DCF)"),
                                        nullptr, QFileDialog::DontUseNativeDialog);
}

QString QtFileDialogs::ChooseDcfToSave(QWidget* owner, const QString& suggestedName)
{
    return QFileDialog::getSaveFileName(
        owner, QStringLiteral("Export DCF"), QDir::home().filePath(suggestedName),
        QStringLiteral("Device configuration files (*.dcf)"), nullptr, QFileDialog::DontUseNativeDialog);
}

QString QtFileDialogs::ChooseCsvFile(QWidget* owner)
{
    // Built by hand rather than through getSaveFileName so that a default suffix can be set:
    // typing "data" gives "data.csv".
    QFileDialog dialog(owner, QStringLiteral("Export to CSV file"), QDir::homePath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("CSV Files (*.csv)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

namespace {

// The first open entry groups all trace kinds and "All files" comes last; ";;" separates entries
// as QFileDialog expects.
const QString kTraceOpenFilter = QStringLiteral(
    "Trace files (*.log *.pcap *.pcapng);;Candump logs (*.log);;Captures (*.pcap *.pcapng);;All files (*)");
// Saving lists only candump logs and pcapng captures.
const QString kTraceSaveFilter = QStringLiteral("Candump logs (*.log);;Captures (*.pcapng)");

// A candump log or a capture to read, to open or to replay.
QString ChooseTraceFile(QWidget* owner, const QString& title)
{
    // Opening and replaying share this filter and differ only in the title.
    return QFileDialog::getOpenFileName(owner, title, QDir::homePath(), kTraceOpenFilter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

}  // namespace

QString QtFileDialogs::ChooseTraceFileToOpen(QWidget* owner)
{
    return ChooseTraceFile(owner, QStringLiteral("Open Trace File"));
}

QString QtFileDialogs::ChooseTraceFileToSave(QWidget* owner)
{
    // selectedFilter is null, so the chosen filter is not reported; only the path comes back.
    return QFileDialog::getSaveFileName(owner, QStringLiteral("Save Trace"), QDir::homePath(),
                                        kTraceSaveFilter, nullptr, QFileDialog::DontUseNativeDialog);
}

QString QtFileDialogs::ChooseReplayFile(QWidget* owner)
{
    return ChooseTraceFile(owner, QStringLiteral("Replay Log"));
}

}  // namespace orvane

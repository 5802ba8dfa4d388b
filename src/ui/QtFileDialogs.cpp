#include "ui/QtFileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QStringList>

namespace orvane {

std::unique_ptr<QFileDialog> QtFileDialogs::MakeLogFileDialog(QWidget* owner)
{
    auto dialog = std::make_unique<QFileDialog>(owner, QStringLiteral("Select log file"), QDir::homePath());
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The pattern part after each name is hidden from view; no default suffix is appended, and
    // choosing an existing file is fine because the log is appended to.
    dialog->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails |
                       QFileDialog::DontConfirmOverwrite);
    const QStringList filters = {QStringLiteral("Text Files (.txt) (*.txt)"),
                                 QStringLiteral("Log Files (.log) (*.log)")};
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.front());
    return dialog;
}

QString QtFileDialogs::ChooseLogFile(QWidget* owner)
{
    const std::unique_ptr<QFileDialog> dialog = MakeLogFileDialog(owner);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return {};
    return dialog->selectedFiles().front();
}

QString QtFileDialogs::ChooseCsvFile(QWidget* owner)
{
    QFileDialog dialog(owner, QStringLiteral("Export to CSV file"), QDir::homePath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QStringLiteral("CSV Files (*.csv)"));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace orvane

/*
 * Edits a port's MessageLog logging: the read-only field and the check box are loaded from the
 * log, Browse only changes the field, and Apply or OK passes both to SetLogFile. appliedOn_
 * records whether logging was on after the last load or apply. FollowLogging can therefore clear
 * the box only when logging it saw on has stopped since.
 */
#include "app/LogSetupDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/logic/LogSetupText.h"
#include "traffic/MessageLog.h"
#include "ui/DialogButtons.h"
#include "ui/FileDialogs.h"
#include "ui/Prompter.h"

namespace orvane {

LogSetupDialog::LogSetupDialog(QWidget* owner, MessageLog& log, FileDialogs& fileDialogs, Prompter& prompter)
    : ChildDialog(owner),
      log_(log),
      fileDialogs_(fileDialogs),
      prompter_(prompter),
      fileName_(new QLineEdit),
      saveData_(new QCheckBox(QStringLiteral("Save data to file")))
{
    setWindowTitle(QStringLiteral("Save data to file setup"));
    fileName_->setReadOnly(true);
    fileName_->setMinimumWidth(320);

    auto* browse = new QPushButton(QStringLiteral("Browse..."));
    connect(browse, &QPushButton::clicked, this, &LogSetupDialog::Browse);

    auto* file = new QGridLayout;
    file->addWidget(new QLabel(QStringLiteral("Filename:")), 0, 0);
    file->addWidget(fileName_, 0, 1);
    file->addWidget(browse, 0, 2);
    file->addWidget(saveData_, 1, 1);

    const DialogButtonRow buttons = MakeDialogButtonRow(
        *this, {
                   {QStringLiteral("Apply"), [this] { Apply(); }},
                   {QStringLiteral("OK"), [this] { Apply(); }, DialogButton::Then::Accept},
                   {QStringLiteral("Cancel"), {}, DialogButton::Then::Reject},
               });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(file);
    layout->addStretch();
    layout->addLayout(buttons.layout);
    LoadState();
}

void LogSetupDialog::LoadState()
{
    // The name is shown through LogFieldText and turned back by LogNameFromField in Apply, so the
    // two must stay inverse.
    fileName_->setText(QString::fromStdString(LogFieldText(log_.LogFileName())));
    saveData_->setChecked(log_.LogToFile());
    appliedOn_ = log_.LogToFile();
}

void LogSetupDialog::FollowLogging()
{
    // It acts only when logging was on and now is off, and clearing appliedOn_ makes it act once.
    if (!appliedOn_ || log_.LogToFile()) return;
    appliedOn_ = false;
    saveData_->setChecked(false);
}

void LogSetupDialog::Browse()
{
    const QString chosen = fileDialogs_.ChooseLogFile(this);
    // An empty choice leaves the field as it was.
    if (!chosen.isEmpty()) fileName_->setText(chosen);
}

void LogSetupDialog::Apply()
{
    const std::string name = LogNameFromField(fileName_->text().toStdString());
    const LogFileResult result = log_.SetLogFile(saveData_->isChecked(), name);
    // Taken from the log rather than from the box, so a failed open does not count as on.
    appliedOn_ = log_.LogToFile();
    if (!result.error) return;
    // On error the box is cleared and the name that was tried is shown with the reason.
    saveData_->setChecked(false);
    prompter_.Ask(QStringLiteral("Error"),
                  QStringLiteral("Cannot open the log file %1: %2")
                      .arg(QString::fromStdString(name), QString::fromStdString(*result.error)),
                  PromptButtons::Ok, this);
}

}  // namespace orvane

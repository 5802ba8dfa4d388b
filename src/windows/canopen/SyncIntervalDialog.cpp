/*
 * Edits the timed-SYNC interval through two callbacks: interval_ reads the current value into the
 * field, and apply_ takes a checked new one. OK and Apply both go through Apply(), which parses
 * the field with SyncIntervalFromText. A refused text opens an "Invalid Value" prompt and returns
 * false, so OK leaves the window open. Cancel rejects without calling apply_.
 */
#include "windows/canopen/SyncIntervalDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "canopen/TimedSync.h"
#include "ui/DialogButtons.h"
#include "ui/FormWidgets.h"
#include "ui/Prompter.h"

namespace orvane {

namespace {
constexpr int kIntervalFieldChars = 24;
}

SyncIntervalDialog::SyncIntervalDialog(QWidget* owner, Prompter& prompter, std::function<int()> interval,
                                       std::function<void(int seconds)> apply)
    : ChildDialog(owner),
      prompter_(prompter),
      interval_(std::move(interval)),
      apply_(std::move(apply)),
      seconds_(NumberFieldEdit(this, FieldText::Decimal))
{
    setWindowTitle(QStringLiteral("Set Time Interval for SYNC"));
    // The length cap only limits typing; the range check is SyncIntervalFromText's.
    seconds_->setMaxLength(kIntervalFieldChars);

    auto* field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("Time interval (seconds):")));
    field->addWidget(seconds_);

    const DialogButtonRow buttons =
        MakeDialogButtonRow(*this, {
                                       {QStringLiteral("OK"),
                                        [this] {
                                            // The window is accepted only after apply_ has taken
                                            // the value.
                                            if (Apply()) accept();
                                        }},
                                       {QStringLiteral("Apply"), [this] { Apply(); }},
                                       {QStringLiteral("Cancel"), {}, DialogButton::Then::Reject},
                                   });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(buttons.layout);
    LoadState();
}

void SyncIntervalDialog::LoadState()
{
    // The field is reread from interval_ each time, so it shows what the port holds now, not the
    // last text typed.
    seconds_->setText(QString::number(interval_()));
}

bool SyncIntervalDialog::Apply()
{
    const std::optional<int> seconds = SyncIntervalFromText(seconds_->text().toStdString());
    if (!seconds) {
        prompter_.Ask(QStringLiteral("Invalid Value"), QString::fromLatin1(kSyncIntervalRefused),
                      PromptButtons::Ok, this);
        return false;
    }
    apply_(*seconds);
    return true;
}

}  // namespace orvane

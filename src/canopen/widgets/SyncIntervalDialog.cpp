/*
 * Builds the interval window around one text field. The field opens with the current interval from
 * interval_, and OK or Apply hand the field's number to apply_.
 */
#include "canopen/widgets/SyncIntervalDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "traffic/TextNumbers.h"
#include "ui/DialogButtons.h"

namespace orvane {

namespace {
constexpr int kIntervalFieldChars = 24;
}

SyncIntervalDialog::SyncIntervalDialog(QWidget* owner, std::function<int()> interval,
                                       std::function<void(int seconds)> apply)
    : ChildDialog(owner), interval_(std::move(interval)), apply_(std::move(apply)), seconds_(new QLineEdit)
{
    setWindowTitle(QStringLiteral("Set Time Interval for SYNC"));
    seconds_->setMaxLength(kIntervalFieldChars);

    auto* field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("Time interval (seconds):")));
    field->addWidget(seconds_);

    // OK applies and then closes as accepted, Apply applies and stays open, and Cancel closes
    // without applying.
    const DialogButtonRow buttons = MakeDialogButtonRow(
        *this, {
                   {QStringLiteral("OK"), [this] { Apply(); }, DialogButton::Then::Accept},
                   {QStringLiteral("Apply"), [this] { Apply(); }},
                   {QStringLiteral("Cancel"), {}, DialogButton::Then::Reject},
               });

    // Installing the layout on the dialog makes the dialog the parent of seconds_, which was
    // created without one.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(buttons.layout);
    // Fills the field only after the widgets exist.
    LoadState();
}

void SyncIntervalDialog::LoadState()
{
    seconds_->setText(QString::number(interval_()));
}

void SyncIntervalDialog::Apply()
{
    apply_(LeadingDecimalOrZero(seconds_->text().toStdString()));
}

}  // namespace orvane

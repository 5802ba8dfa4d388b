#include "canopen/widgets/SyncIntervalDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "traffic/TextNumbers.h"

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

    auto* ok = new QPushButton(QStringLiteral("OK"));
    auto* apply_button = new QPushButton(QStringLiteral("Apply"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    connect(apply_button, &QPushButton::clicked, this, &SyncIntervalDialog::Apply);
    connect(ok, &QPushButton::clicked, this, [this] {
        Apply();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* field = new QHBoxLayout;
    field->addWidget(new QLabel(QStringLiteral("Time interval (seconds):")));
    field->addWidget(seconds_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(apply_button);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(field);
    layout->addLayout(buttons);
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

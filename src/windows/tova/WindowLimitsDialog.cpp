/*
 * Builds the window-limits form on top of ParameterWindow and turns finished tasks into field text
 * and message boxes. The constructor lays out the grid of limit fields taken from ItemEdit, the
 * two set-all rows and a row with the flag boxes and the exceed counter, locking the flags and
 * counter controls while runs go on. Opening the window starts one Flags upload of two entries,
 * and the counter buttons start ExceedRead or ExceedWrite tasks. Every ended task comes back
 * through TaskEnded, which switches on its kind.
 */
#include "windows/tova/WindowLimitsDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "device/ParameterRules.h"
#include "device/WindowLimitsTable.h"
#include "windows/tova/FlagBoxes.h"

namespace orvane {

namespace {

// 16 columns of 4 give the 64 channels; a field's channel is column * kChannelsPerColumn + row.
constexpr int kColumns = 16;
constexpr int kChannelsPerColumn = 4;
constexpr int kFieldWidth = 72;
constexpr int kSmallButtonWidth = 60;

// autoDefault is turned off so that a focused button does not become the dialog's default button,
// which Return would press.
QPushButton* Button(const QString& text)
{
    auto* button = new QPushButton(text);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The constructor passes WindowLimitsTable() to ParameterWindow, so the item numbers used with
// ItemEdit in BuildLimits are looked up in that table.
WindowLimitsDialog::WindowLimitsDialog(QWidget* owner, PortSession& session, Prompter& prompter)
    : ParameterWindow(owner, session, prompter, WindowLimitsTable(),
                      {QStringLiteral("Window Upper and Lower Limit Values"),
                       QStringLiteral("Clear All Text Fields"), false, true, true}),
      windowMode_(FlagBox(QStringLiteral("Window mode enabled?"))),
      interrupts_(FlagBox(QStringLiteral("Global analog input interrupt enabled?")))
{
    auto* flags = new QHBoxLayout;
    flags->addWidget(windowMode_);
    flags->addWidget(interrupts_);
    flags->addStretch();
    flags->addLayout(BuildExceedCounter());

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(HeaderRow());
    layout->addWidget(new QLabel(
        QStringLiteral("All values are in µV. Only values that have changed (if they have been read) will be "
                       "written to the TOVA.")));
    layout->addWidget(BuildLimits());
    layout->addLayout(SetAllRow(QStringLiteral("Set upper limit for all channels to:"), kFieldWidth,
                                ItemKind::Limit, kLimitSetInvalid, tova::kUpperLimits));
    layout->addLayout(SetAllRow(QStringLiteral("Set lower limit for all channels to:"), kFieldWidth,
                                ItemKind::Limit, kLimitSetInvalid, tova::kLowerLimits));
    layout->addLayout(flags);
    layout->addLayout(FooterRow());
    // SetFixedSize keeps the window at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Only the two flag boxes are locked here; the counter field and its buttons are locked in
    // BuildExceedCounter.
    LockDuringRuns(windowMode_);
    LockDuringRuns(interrupts_);
}

QWidget* WindowLimitsDialog::BuildLimits()
{
    auto* limits = new QWidget;
    auto* grid = new QGridLayout(limits);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(2);
    // Grid row 0 holds the column headers and grid column 0 the labels; channel row r puts its
    // upper limit in grid row 2r+1 and its lower limit in 2r+2.
    for (int row = 0; row < kChannelsPerColumn; ++row) {
        grid->addWidget(new QLabel(QStringLiteral("Upper Limit:")), 2 * row + 1, 0);
        grid->addWidget(new QLabel(QStringLiteral("Lower Limit:")), 2 * row + 2, 0);
    }
    for (int column = 0; column < kColumns; ++column) {
        // Example: column 3 gives first = 12 and the header "Ch. 12-15"; channel 13 (row 1) puts
        // its upper field at grid row 3 and its lower field at grid row 4, both in grid column 4.
        const int first = column * kChannelsPerColumn;
        grid->addWidget(
            new QLabel(QStringLiteral("Ch. %1-%2").arg(first).arg(first + kChannelsPerColumn - 1)), 0,
            column + 1);
        for (int row = 0; row < kChannelsPerColumn; ++row) {
            QLineEdit* upper = ItemEdit(static_cast<std::size_t>(UpperLimitItem(first + row)));
            QLineEdit* lower = ItemEdit(static_cast<std::size_t>(LowerLimitItem(first + row)));
            upper->setFixedWidth(kFieldWidth);
            lower->setFixedWidth(kFieldWidth);
            grid->addWidget(upper, 2 * row + 1, column + 1);
            grid->addWidget(lower, 2 * row + 2, column + 1);
        }
    }
    return limits;
}

QLayout* WindowLimitsDialog::BuildExceedCounter()
{
    auto* row = new QHBoxLayout;
    exceed_ = new QLineEdit;
    exceed_->setMaxLength(49);
    exceed_->setFixedWidth(50);
    QPushButton* read = Button(QStringLiteral("Read"));
    QPushButton* write = Button(QStringLiteral("Write"));
    read->setMaximumWidth(kSmallButtonWidth);
    write->setMaximumWidth(kSmallButtonWidth);
    connect(read, &QPushButton::clicked, this, &WindowLimitsDialog::ReadExceedCounter);
    connect(write, &QPushButton::clicked, this, &WindowLimitsDialog::WriteExceedCounter);
    row->addWidget(new QLabel(QStringLiteral("Exceed Counter:")));
    row->addWidget(exceed_);
    row->addWidget(read);
    row->addWidget(write);
    // The field and both buttons are locked together, so the counter can be neither read nor
    // written while a run is going on.
    for (QWidget* input :
         {static_cast<QWidget*>(exceed_), static_cast<QWidget*>(read), static_cast<QWidget*>(write)})
        LockDuringRuns(input);
    return row;
}

void WindowLimitsDialog::Opened(int nodeId)
{
    // Both flags are read in one task; TaskEnded takes its results in this order, with [0] for
    // window mode and [1] for the interrupt flag.
    Engine().StartUploads(TaskKind::Flags, nodeId, {tova::kWindowModeEnable, tova::kAnalogInterruptEnable});
}

void WindowLimitsDialog::ReadExceedCounter()
{
    // Without a valid node nothing starts and no message is shown.
    if (const std::optional<int> node = Node())
        Engine().StartUploads(TaskKind::ExceedRead, *node, {tova::kExceedCounter});
}

void WindowLimitsDialog::WriteExceedCounter()
{
    const std::optional<int> node = Node();
    if (!node) return;
    // CheckExceedCounter gives either a FormMessage, which is shown and stops the write, or the
    // checked byte that is downloaded.
    const auto value = CheckExceedCounter(exceed_->text().toStdString());
    if (const auto* refused = std::get_if<FormMessage>(&value)) return ShowBox(*refused, this);
    Engine().StartDownload(TaskKind::ExceedWrite, *node, tova::kExceedCounter, std::get<std::uint8_t>(value),
                           true);
}

void WindowLimitsDialog::TaskEnded(const TaskReport& report)
{
    switch (report.kind) {
        case TaskKind::Flags:
            // The flags are shown only when both answers came back; any other count leaves the
            // boxes as they were.
            if (report.results.size() != 2) return;
            ShowFlag(*windowMode_, FlagOf(report.results[0]));
            ShowFlag(*interrupts_, FlagOf(report.results[1]));
            return;
        case TaskKind::SetAll:
            // The failed set-all row is told apart by report.index, which holds the table index of
            // the upper or of the lower limits.
            if (!report.Ok())
                ShowBox({"Error",
                         std::string(report.index == tova::kUpperLimits ? kUpperSetFailed : kLowerSetFailed)},
                        this);
            return;
        case TaskKind::ExceedRead:
            // On success the value is taken from the kSdoValue element of the first result's
            // answer.
            if (report.Ok()) return exceed_->setText(QString::number(report.results[0].answer[kSdoValue]));
            // A failed read clears the field so that an earlier value is not left showing as if it
            // were current.
            exceed_->clear();
            return ShowBox({"Error", std::string(kExceedReadFailed)}, this);
        case TaskKind::ExceedWrite:
            if (!report.Ok()) ShowBox({"Error", std::string(kExceedWriteFailed)}, this);
            return;
        // A finished Save needs no extra display here.
        case TaskKind::Save:
            return;
    }
}

}  // namespace orvane

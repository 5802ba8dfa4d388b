/*
 * Builds the "Delta Values" window on ParameterWindow over DeltaValuesTable: a grid of 64 channel
 * fields, a set-all row and two three-state flag boxes. On opening it asks the engine to upload
 * both flags in one task, and TaskEnded either shows their values or reports a failed set-all.
 */
#include "windows/tova/DeltaValuesDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "device/DeltaValuesTable.h"
#include "device/ParameterRules.h"
#include "windows/tova/FlagBoxes.h"

namespace orvane {

namespace {

// kColumns times kRows gives the 64 channel fields, and a field's channel is column * kRows + row.
constexpr int kColumns = 8;
constexpr int kRows = 8;
constexpr int kFieldWidth = 80;

}  // namespace

DeltaValuesDialog::DeltaValuesDialog(QWidget* owner, PortSession& session, Prompter& prompter)
    : ParameterWindow(
          owner, session, prompter, DeltaValuesTable(),
          {QStringLiteral("Delta Values"), QStringLiteral("Clear All Text Fields"), false, true, true}),
      deltaMode_(FlagBox(QStringLiteral("Delta change mode enabled?"))),
      interrupts_(FlagBox(QStringLiteral("Global analog input interrupt enabled?")))
{
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(HeaderRow());
    layout->addWidget(new QLabel(
        QStringLiteral("All values are in µV. Only values that have changed (if they have been read) will be "
                       "written to the TOVA.")));
    layout->addWidget(BuildChannels());
    layout->addLayout(SetAllRow(QStringLiteral("Set all channels to:"), kFieldWidth, ItemKind::Delta,
                                kDeltaSetInvalid, tova::kDeltaValues));
    layout->addWidget(deltaMode_);
    layout->addWidget(interrupts_);
    layout->addLayout(FooterRow());
    layout->setSizeConstraint(QLayout::SetFixedSize);
    LockDuringRuns(deltaMode_);
    LockDuringRuns(interrupts_);
}

QWidget* DeltaValuesDialog::BuildChannels()
{
    auto* channels = new QWidget;
    auto* grid = new QGridLayout(channels);
    grid->setContentsMargins(0, 0, 0, 0);
    for (int column = 0; column < kColumns; ++column) {
        // For column 2, first = 2 * 8 = 16, so the header reads "Ch. 16-23".
        const int first = column * kRows;
        grid->addWidget(new QLabel(QStringLiteral("Ch. %1-%2").arg(first).arg(first + kRows - 1)), 0, column);
        for (int row = 0; row < kRows; ++row) {
            // The item index is the channel number, so column 3, row 5 edits item 29.
            QLineEdit* field = ItemEdit(static_cast<std::size_t>(first + row));
            field->setFixedWidth(kFieldWidth);
            // Grid row 0 holds the headers, so the fields start at grid row 1.
            grid->addWidget(field, row + 1, column);
        }
    }
    return channels;
}

void DeltaValuesDialog::Opened(int nodeId)
{
    // Both flags go in one Flags task, and TaskEnded reads their results in this order.
    Engine().StartUploads(TaskKind::Flags, nodeId, {tova::kDeltaModeEnable, tova::kAnalogInterruptEnable});
}

void DeltaValuesDialog::TaskEnded(const TaskReport& report)
{
    // Results are matched by position: index 0 is delta mode and index 1 the interrupt flag. A
    // Flags report with any other count leaves both boxes as they were, partly checked from
    // FlagBox.
    if (report.kind == TaskKind::Flags && report.results.size() == 2) {
        ShowFlag(*deltaMode_, FlagOf(report.results[0]));
        ShowFlag(*interrupts_, FlagOf(report.results[1]));
    } else if (report.kind == TaskKind::SetAll && !report.Ok()) {
        // Only a failed set-all gets a box here; a successful one shows nothing.
        ShowBox({"Error", std::string(kDeltaSetFailed)}, this);
    }
}

}  // namespace orvane

/*
 * Builds the "Values held in EEPROM" window on ParameterWindow over EepromValuesTable, with two
 * columns between the header and footer rows. The left column holds the TPDO grid and two groups,
 * and the right column holds two more groups. Each group row picks its control from the item's
 * table entry. The window adds no Opened or TaskEnded handling of its own, so all reading and
 * writing is left to ParameterWindow.
 */
#include "windows/tova/EepromValuesDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "device/EepromValuesTable.h"

namespace orvane {

namespace {

// One width serves every control, both the TPDO fields and the group rows, so the two columns line
// up.
constexpr int kFieldWidth = 70;

}  // namespace

EepromValuesDialog::EepromValuesDialog(QWidget* owner, PortSession& session, Prompter& prompter)
    : ParameterWindow(
          owner, session, prompter, EepromValuesTable(),
          {QStringLiteral("Values held in EEPROM"), QStringLiteral("Clear All Fields"), true, false, false})
{
    auto* left = new QVBoxLayout;
    left->addWidget(BuildTransmitPdos());
    // Each pair is a label and an index into EepromValuesTable().items, and AddRow chooses the
    // control from that entry.
    left->addWidget(BuildGroup(
        QStringLiteral("Lifeguarding/Hearbeat"),
        {{"Lifetime Factor:", kLifetimeFactorItem}, {"Producer Heartbeat Time:", kProducerHeartbeatItem}}));
    left->addWidget(
        BuildGroup(QStringLiteral("Miscellaneous"),
                   {{"Enable Auto-Start:", kAutoStartItem}, {"Bus-Off Retry Counter:", kBusOffRetriesItem}}));
    left->addWidget(
        new QLabel(QStringLiteral("NOTE: All values are shown in decimal\nand must be entered as decimal")));
    // The stretch keeps the left groups at the top when the right column is taller.
    left->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(
        BuildGroup(QStringLiteral("Analog Settings"), {{"ADC Reset/Calibrate always:", kAdcResetAlwaysItem},
                                                       {"DAC Type: (true = MAX525)", kDacTypeItem},
                                                       {"Disable Remote Frames:", kDisableRemoteFramesItem},
                                                       {"ADC Opto-coupler delay:", kAdcOptoDelayItem},
                                                       {"Number of DAC Channels:", kDacChannelCountItem},
                                                       {"DAC Opto-coupler delay:", kDacOptoDelayItem}}));
    right->addWidget(BuildGroup(QStringLiteral("Digital Settings"),
                                {{"Debounce Timer:", kDebounceTimerItem},
                                 {"Digital Output Init High:", kDigitalOutputInitHighItem},
                                 {"Global Digital Interrupt Enable:", kDigitalInterruptEnableItem},
                                 {"Digital Interrupt Enable Mask 1-8:", kDigitalInterruptMask1Item},
                                 {"Digital Interrupt Enable Mask 9-16:", kDigitalInterruptMask2Item},
                                 {"Filter Mask Outputs 9-16:", kFilterMaskOutputs2Item}}));
    right->addStretch();

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(HeaderRow());
    layout->addLayout(columns);
    layout->addLayout(FooterRow());
    // SetFixedSize makes the window take the layout's size hint, so the window cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* EepromValuesDialog::BuildTransmitPdos()
{
    auto* pdos = new QWidget;
    auto* grid = new QGridLayout(pdos);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Transmission Type")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Event Timer")), 0, 2);
    // items[pdo][0] is the transmission type and items[pdo][1] the event timer, matching header
    // columns 1 and 2.
    const std::size_t items[3][2] = {{kTpdo1TransmissionType, kTpdo1EventTimer},
                                     {kTpdo2TransmissionType, kTpdo2EventTimer},
                                     {kTpdo3TransmissionType, kTpdo3EventTimer}};
    for (int pdo = 0; pdo < 3; ++pdo) {
        // Labels are 1-based: pdo 0 gives "TPDO1" in grid row 1, below the header row.
        grid->addWidget(new QLabel(QStringLiteral("TPDO%1").arg(pdo + 1)), pdo + 1, 0);
        for (int column = 0; column < 2; ++column) {
            QLineEdit* field = ItemEdit(items[pdo][column]);
            field->setFixedWidth(kFieldWidth);
            // Column 0 holds the TPDO label, so each field is shifted one column right.
            grid->addWidget(field, pdo + 1, column + 1);
        }
    }
    return pdos;
}

QGroupBox* EepromValuesDialog::BuildGroup(const QString& title,
                                          std::initializer_list<std::pair<const char*, std::size_t>> rows)
{
    auto* group = new QGroupBox(title);
    auto* grid = new QGridLayout(group);
    // Rows follow the order of the initializer list and start at row 0, because a group has no
    // header row.
    int row = 0;
    for (const auto& [label, item] : rows) AddRow(*grid, row++, QString::fromUtf8(label), item);
    return group;
}

void EepromValuesDialog::AddRow(QGridLayout& grid, int row, const QString& label, std::size_t item)
{
    grid.addWidget(new QLabel(label), row, 0);
    // The entry is looked up in a fresh EepromValuesTable(), the same table handed to the base,
    // and item must be in range of its items.
    const ParameterItem& entry = EepromValuesTable().items[item];
    QWidget* control = nullptr;
    // A check box kind takes precedence over readOnly, so a read-only check box still gets
    // ItemBox. Other read-only items get ItemText, and the rest get an editable ItemEdit.
    if (entry.kind == ItemKind::CheckBox) {
        // The box text is left empty because the label in column 0 already names the item.
        control = ItemBox(item, QString());
    } else if (entry.readOnly) {
        control = ItemText(item);
    } else {
        control = ItemEdit(item);
    }
    control->setFixedWidth(kFieldWidth);
    grid.addWidget(control, row, 1);
}

}  // namespace orvane

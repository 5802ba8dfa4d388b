/*
 * Builds a window for one node: a node field with a hex caption, one combo box per ADC list,
 * serial and firmware labels, and a radio group for the EEPROM parameter groups. "Read", "Write",
 * "Invalidate" and "Save" each check the node field on the window thread, copy what they need into
 * a job, and start it on worker_ with a fresh SDO client from the session. Read and Write report
 * each step through poster_, which queues calls back to this object's AdcConfigView overrides.
 * Invalidate and Save return an optional result that the done callback turns into a message box.
 * ShowWaiting disables the starters from the start of a job until its done callback runs.
 */
#include "windows/tova/AdcConfigDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "canopen/PortSession.h"
#include "canopen/SdoClient.h"
#include "canopen/SdoClientForm.h"
#include "device/AdcConfigMessages.h"
#include "device/EepromGroups.h"
#include "device/EepromRequest.h"
#include "device/NodeHexCaption.h"
#include "ui/DialogButtons.h"
#include "ui/FormWidgets.h"
#include "ui/Prompter.h"

namespace orvane {

namespace {

// Each byte is taken as one Latin-1 character.
QString Text(std::string_view text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// A linear search for list's position in kAdcLists. A list that is not found stops the loop at the
// last slot, so the index stays in range: with four lists it returns 3.
std::size_t ListSlot(AdcList list)
{
    std::size_t slot = 0;
    while (slot + 1 < kAdcLists.size() && kAdcLists[slot] != list) ++slot;
    return slot;
}

}  // namespace

AdcConfigDialog::AdcConfigDialog(QWidget* owner, PortSession& session, Prompter& prompter)
    : ChildDialog(owner),
      session_(session),
      prompter_(prompter),
      node_(NumberFieldEdit(this, FieldText::Decimal)),
      nodeCaption_(new QLabel),
      serial_(new QLabel),
      firmware_(new QLabel),
      groups_(new QButtonGroup(this)),
      status_(new QLabel),
      poster_(*this, *this),
      worker_(*this)
{
    setWindowTitle(QStringLiteral("TOVA Configuration"));
    // The hex caption follows every edit of the node field, including the text that LoadState
    // sets.
    connect(node_, &QLineEdit::textChanged, this,
            [this](const QString& text) { nodeCaption_->setText(Text(NodeHexCaption(text.toStdString()))); });

    const DialogButtonRow buttons =
        MakeDialogButtonRow(*this, {
                                       {QStringLiteral("Read"), [this] { Read(); }},
                                       {QStringLiteral("Write"), [this] { Write(); }},
                                       {QStringLiteral("Close"), {}, DialogButton::Then::Reject},
                                   });
    // Replaces starters_ with Read and Write. This must happen before BuildEeprom, which appends
    // Invalidate and Save, or those two would be dropped and ShowWaiting would leave them enabled.
    starters_ = {buttons.buttons[0], buttons.buttons[1]};

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildFields());
    layout->addWidget(BuildEeprom());
    layout->addWidget(status_);
    layout->addLayout(buttons.layout);
    // The window keeps the size its contents ask for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    LoadState();
}

QWidget* AdcConfigDialog::BuildFields()
{
    auto* fields = new QWidget;
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Node ID (dec.):")), 0, 0);
    grid->addWidget(node_, 0, 1);
    grid->addWidget(nodeCaption_, 0, 2);
    int row = 1;
    // One combo per list, in kAdcLists order and on grid rows 1 and up, so lists_[slot] is found
    // again through ListSlot.
    for (std::size_t slot = 0; slot < kAdcLists.size(); ++slot) {
        auto* list = new QComboBox;
        for (const std::string& entry : AdcListEntries(kAdcLists[slot])) list->addItem(Text(entry));
        lists_[slot] = list;
        grid->addWidget(new QLabel(Text(AdcListLabel(kAdcLists[slot]))), row, 0);
        grid->addWidget(list, row++, 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("Serial Number:")), row, 0);
    grid->addWidget(serial_, row++, 1);
    grid->addWidget(new QLabel(QStringLiteral("Firmware Version:")), row, 0);
    grid->addWidget(firmware_, row, 1);
    return fields;
}

QWidget* AdcConfigDialog::BuildEeprom()
{
    auto* box = new QGroupBox(QStringLiteral("EEPROM"));
    auto* radios = new QVBoxLayout;
    for (std::size_t id = 0; id < kEepromGroups.size(); ++id) {
        auto* radio = new QRadioButton(Text(kEepromGroups[id].name));
        // The button id is the group's position in kEepromGroups, which is how ChosenGroup and
        // EnableStoreOnlyGroups map buttons back to groups.
        groups_->addButton(radio, static_cast<int>(id));
        radios->addWidget(radio);
    }
    auto* invalidate = new QPushButton(QStringLiteral("Invalidate"));
    auto* save = new QPushButton(QStringLiteral("Save"));
    // Neither button becomes the dialog's default button, so Enter in the node field does not
    // start an EEPROM request.
    invalidate->setAutoDefault(false);
    save->setAutoDefault(false);
    connect(invalidate, &QPushButton::clicked, this, &AdcConfigDialog::Invalidate);
    connect(save, &QPushButton::clicked, this, &AdcConfigDialog::Save);
    starters_.push_back(invalidate);
    starters_.push_back(save);
    auto* actions = new QVBoxLayout;
    actions->addWidget(invalidate);
    actions->addWidget(save);
    actions->addStretch();

    auto* layout = new QHBoxLayout(box);
    layout->addLayout(radios);
    layout->addLayout(actions);
    return box;
}

void AdcConfigDialog::LoadState()
{
    // An index of -1 leaves a combo with no selection, and Write skips such a list.
    for (QComboBox* list : lists_) list->setCurrentIndex(-1);
    serial_->setText(Text(kUnknownText));
    firmware_->setText(Text(kUnknownText));
    groups_->button(0)->setChecked(true);
    // The store-only groups become enabled again only through an EnableStoreOnlyGroups call on the
    // view.
    EnableStoreOnlyGroups(false);
    node_->setText(QString::fromStdString(InitialNodeText(session_.NodeProposal())));
    // The caption is set here directly, so it matches the field even when setText left the text
    // unchanged and no textChanged signal came.
    nodeCaption_->setText(Text(NodeHexCaption(node_->text().toStdString())));
}

QComboBox* AdcConfigDialog::List(AdcList list) const
{
    return lists_[ListSlot(list)];
}

std::optional<int> AdcConfigDialog::CheckedNode()
{
    // The check yields either the node number or a message. On a message the box is shown and the
    // caller gets nothing.
    const auto checked = CheckNodeField(node_->text().toStdString());
    if (const auto* refused = std::get_if<FormMessage>(&checked)) {
        Show(*refused);
        return std::nullopt;
    }
    return std::get<int>(checked);
}

const EepromGroup& AdcConfigDialog::ChosenGroup() const
{
    const int id = groups_->checkedId();
    // checkedId is -1 when no radio is checked. In that case the first group is used.
    return kEepromGroups[id >= 0 ? static_cast<std::size_t>(id) : 0];
}

void AdcConfigDialog::Read()
{
    const std::optional<int> node = CheckedNode();
    if (!node) return;
    // The starters are disabled before the job starts, so no second job can be started while this
    // one runs.
    ShowWaiting(node);
    worker_.Start<bool>(
        [client = session_.MakeSdoClient(), node = *node, &poster = poster_](std::stop_token stop) mutable {
            ReadAdcConfiguration(client, node, stop,
                                 [&poster](const AdcReadStep& step) { ShowAdcRead(step, poster); });
            // The bool is there only to give Start a result type; the done callback ignores it.
            return true;
        },
        [this](bool) { ShowWaiting(std::nullopt); });
}

void AdcConfigDialog::Write()
{
    const std::optional<int> node = CheckedNode();
    if (!node) return;
    AdcSelections selections;
    for (AdcList list : kAdcLists) {
        const int position = List(list)->currentIndex();
        // A list with no selection leaves its entry in selections untouched. For example, a combo
        // at index 2 sets that list's entry to 2.
        if (position >= 0) selections.Of(list) = position;
    }
    ShowWaiting(node);
    worker_.Start<bool>(
        [client = session_.MakeSdoClient(), node = *node, selections,
         &poster = poster_](std::stop_token stop) mutable {
            WriteAdcConfiguration(client, node, selections, stop,
                                  [&poster](const AdcListWrite& write) { ShowAdcWrite(write, poster); });
            return true;
        },
        [this](bool) { ShowWaiting(std::nullopt); });
}

void AdcConfigDialog::Invalidate()
{
    const std::optional<int> node = CheckedNode();
    if (!node) return;
    ShowWaiting(node);
    worker_.Start<std::optional<SdoResult>>(
        [client = session_.MakeSdoClient(), node = *node, group = ChosenGroup()](
            std::stop_token stop) mutable { return RestoreDefaults(client, node, group, stop); },
        [this](std::optional<SdoResult> result) {
            ShowWaiting(std::nullopt);
            // An empty result shows no box; the buttons are re-enabled either way.
            if (result) Show(RestoreMessage(*result));
        });
}

void AdcConfigDialog::Save()
{
    const std::optional<int> node = CheckedNode();
    if (!node) return;
    ShowWaiting(node);
    worker_.Start<std::optional<SdoResult>>(
        [client = session_.MakeSdoClient(), node = *node, group = ChosenGroup()](
            std::stop_token stop) mutable { return StoreParameters(client, node, group, stop); },
        [this](std::optional<SdoResult> result) {
            ShowWaiting(std::nullopt);
            if (result) Show(StoreMessage(*result));
        });
}

void AdcConfigDialog::ShowWaiting(std::optional<int> nodeId)
{
    for (QPushButton* button : starters_) button->setEnabled(!nodeId.has_value());
    // For node 5 the status reads "Waiting for node 5..."; with no node the status is cleared.
    status_->setText(nodeId ? QStringLiteral("Waiting for node %1...").arg(*nodeId) : QString());
}

void AdcConfigDialog::Show(const FormMessage& message)
{
    ShowFormMessage(prompter_, message, this);
}

void AdcConfigDialog::Select(AdcList list, std::optional<int> position)
{
    // nothing becomes -1, which clears the combo's selection.
    List(list)->setCurrentIndex(position.value_or(-1));
}

void AdcConfigDialog::ShowFirmware(const std::string& text)
{
    firmware_->setText(Text(text));
}

void AdcConfigDialog::ShowSerial(const std::string& text)
{
    serial_->setText(Text(text));
}

void AdcConfigDialog::EnableStoreOnlyGroups(bool enabled)
{
    for (std::size_t id = 0; id < kEepromGroups.size(); ++id) {
        // Only groups flagged needsStoreOnlyFirmware change state; the other radios are left as
        // they are.
        if (kEepromGroups[id].needsStoreOnlyFirmware)
            groups_->button(static_cast<int>(id))->setEnabled(enabled);
    }
}

// A worker's failures come one box after another, in their order, never one box over another: a
// failure that comes while a box is open waits for it to close.
void AdcConfigDialog::ShowError(const std::string& text)
{
    pendingErrors_.append(Text(text));
    // A call that arrives while the loop below has a box open only appends its text here. The
    // running loop then shows it next.
    if (showingErrors_) return;
    showingErrors_ = true;
    // If the window is destroyed while a box is open, its members must not be touched again. The
    // loop therefore returns without clearing showingErrors_.
    const QPointer<AdcConfigDialog> alive(this);
    while (!pendingErrors_.isEmpty()) {
        prompter_.Ask(QStringLiteral("Error"), pendingErrors_.takeFirst(), PromptButtons::Ok, nullptr);
        if (alive == nullptr) return;  // the port went while the box was open
    }
    // The flag is cleared only once the queue is empty, so the next failure opens a new loop.
    showingErrors_ = false;
}

}  // namespace orvane

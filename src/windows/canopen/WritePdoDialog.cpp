/*
 * Builds the Write PDO window: node and DLC fields, kMaxPdoBytes hex byte fields under their
 * numbers, and a COB-ID radio group whose ids are PdoCobChoice values, plus a user COB-ID field.
 * DlcEdited keeps the DLC text in range, and ApplyEnabling enables the user COB-ID and the leading
 * byte fields per WritePdoForm. Send checks a snapshot with WritePdoForm::Frame and passes an
 * accepted frame to SendUserFrame on the session's connection. OK sends and closes, Apply only
 * sends, and keepFields_ tells the next LoadState whether to reset the fields.
 */
#include "windows/canopen/WritePdoDialog.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <utility>

#include "canopen/NetworkCommands.h"
#include "canopen/PortSession.h"
#include "ui/DialogButtons.h"
#include "ui/FormWidgets.h"
#include "ui/Prompter.h"

namespace orvane {

namespace {

constexpr int kNumberFieldWidth = 60;

}  // namespace

WritePdoDialog::WritePdoDialog(QWidget* owner, PortSession& session, Prompter& prompter)
    : ChildDialog(owner),
      session_(session),
      prompter_(prompter),
      node_(NumberFieldEdit(this, FieldText::Decimal)),
      dlc_(NumberFieldEdit(this, FieldText::Decimal)),
      cobChoice_(new QButtonGroup(this)),
      userCobIdLabel_(new QLabel(QStringLiteral("COB-ID (if hex, prefix with '0x'):"))),
      userCobId_(NumberFieldEdit(this, FieldText::DecimalOrHex))
{
    setWindowTitle(QStringLiteral("Write PDO"));
    const DialogButtonRow buttons =
        MakeDialogButtonRow(*this, {
                                       {QStringLiteral("OK"), [this] { SendAndClose(); }},
                                       {QStringLiteral("Apply"), [this] { Send(); }},
                                       {QStringLiteral("Close"), {}, DialogButton::Then::Reject},
                                   });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildTopFields());
    layout->addWidget(BuildByteFields());
    layout->addWidget(BuildCobIdGroup());
    layout->addLayout(buttons.layout);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // LoadState's setText on dlc_ already goes through DlcEdited. LoadState still calls
    // ApplyEnabling itself, because textChanged is not emitted when the DLC already reads 0.
    connect(dlc_, &QLineEdit::textChanged, this, &WritePdoDialog::DlcEdited);
    LoadState();
}

QWidget* WritePdoDialog::BuildTopFields()
{
    node_->setFixedWidth(kNumberFieldWidth);
    dlc_->setFixedWidth(kNumberFieldWidth);
    auto* fields = new QWidget;
    auto* layout = new QHBoxLayout(fields);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Node ID (dec.):")));
    layout->addWidget(node_);
    layout->addSpacing(24);
    layout->addWidget(new QLabel(QStringLiteral("Data Bytes (DLC):")));
    layout->addWidget(dlc_);
    layout->addStretch();
    return fields;
}

// "Byte:" and the numbers 0 to 7 above the eight fields, "Data (hex.):" left of them.
QWidget* WritePdoDialog::BuildByteFields()
{
    auto* fields = new QWidget;
    auto* grid = new QGridLayout(fields);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Byte:")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Data (hex.):")), 1, 0);
    for (int i = 0; i < kMaxPdoBytes; ++i) {
        byteLabels_[i] = new QLabel(QString::number(i));
        byteLabels_[i]->setAlignment(Qt::AlignCenter);
        bytes_[i] = HexByteEdit(this);
        grid->addWidget(byteLabels_[i], 0, i + 1);
        grid->addWidget(bytes_[i], 1, i + 1);
    }
    // The stretch column after the last byte keeps the fields packed to the left.
    grid->setColumnStretch(kMaxPdoBytes + 1, 1);
    return fields;
}

QWidget* WritePdoDialog::BuildCobIdGroup()
{
    auto* group = new QGroupBox(QStringLiteral("COB-ID"));
    auto* grid = new QGridLayout(group);
    constexpr int kRows = 3;
    for (int i = 0; i < static_cast<int>(kPdoCobButtons.size()); ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(kPdoCobButtons[i].text));
        // Ids are PdoCobChoice values, so checkedId() casts straight back in Fields and
        // ApplyEnabling.
        cobChoice_->addButton(button, static_cast<int>(kPdoCobButtons[i].choice));
        // Buttons fill columns top to bottom, three per column; the button at index 4 lands in row
        // 1, column 1.
        grid->addWidget(button, i % kRows, i / kRows);
    }
    connect(cobChoice_, &QButtonGroup::idClicked, this, &WritePdoDialog::ApplyEnabling);
    userCobId_->setFixedWidth(kNumberFieldWidth * 2);
    auto* user = new QHBoxLayout;
    user->addWidget(userCobIdLabel_);
    user->addWidget(userCobId_);
    user->addStretch();
    // The user COB-ID row sits below the three button rows and spans both columns.
    grid->addLayout(user, kRows, 0, 1, 2);
    return group;
}

void WritePdoDialog::LoadState()
{
    // std::exchange reads and clears keepFields_ in one step, so typed fields survive one opening
    // only. Then only the node field is refreshed, and only when InitialNodeText gives a non-empty
    // text.
    if (std::exchange(keepFields_, false)) {
        const std::string proposal = InitialNodeText(session_.NodeProposal());
        if (!proposal.empty()) node_->setText(QString::fromStdString(proposal));
        return;
    }
    cobChoice_->button(static_cast<int>(PdoCobChoice::Pdo1Tx))->setChecked(true);
    userCobId_->clear();
    for (QLineEdit* field : bytes_) field->clear();
    node_->setText(QString::fromStdString(InitialNodeText(session_.NodeProposal())));
    dlc_->setText(QStringLiteral("0"));
    ApplyEnabling();
}

WritePdoFields WritePdoDialog::Fields() const
{
    WritePdoFields fields;
    fields.node = node_->text().toStdString();
    fields.dlc = dlc_->text().toStdString();
    for (int i = 0; i < kMaxPdoBytes; ++i) fields.bytes[i] = bytes_[i]->text().toStdString();
    fields.choice = static_cast<PdoCobChoice>(cobChoice_->checkedId());
    fields.userCobId = userCobId_->text().toStdString();
    return fields;
}

// Holds the typed DLC in 0..8, then re-applies the enabling rules.
void WritePdoDialog::DlcEdited()
{
    // HeldDlcText gives a replacement text only when the typed DLC needs one. Setting it re-enters
    // DlcEdited, which then finds nothing to hold and applies the enabling.
    if (const auto held = WritePdoForm::HeldDlcText(dlc_->text().toStdString())) {
        dlc_->setText(QString::fromStdString(*held));  // re-enters with a text in range
        return;
    }
    ApplyEnabling();
}

void WritePdoDialog::ApplyEnabling()
{
    const bool user = WritePdoForm::UserCobIdEnabled(static_cast<PdoCobChoice>(cobChoice_->checkedId()));
    userCobIdLabel_->setEnabled(user);
    userCobId_->setEnabled(user);
    const int enabled = WritePdoForm::EnabledByteFields(dlc_->text().toStdString());
    for (int i = 0; i < kMaxPdoBytes; ++i) {
        // Fields beyond the DLC are cleared before being disabled, so Fields() sends no hidden
        // byte text.
        if (i >= enabled) bytes_[i]->clear();
        bytes_[i]->setEnabled(i < enabled);
        byteLabels_[i]->setEnabled(i < enabled);
    }
}

void WritePdoDialog::SendAndClose()
{
    // If the window is destroyed while Send's message box is open, alive becomes null and accept()
    // is not called on it.
    const QPointer<WritePdoDialog> alive(this);  // the port window may go while a box is open
    const bool sent = Send();
    if (alive == nullptr) return;
    // A refused send still closes the window, but it sets keepFields_, so the next opening shows
    // the fields as typed instead of the reset values.
    keepFields_ = !sent;
    accept();
}

bool WritePdoDialog::Send()
{
    const auto checked = WritePdoForm::Frame(Fields());
    if (const auto* refused = std::get_if<FormMessage>(&checked)) {
        ShowFormMessage(prompter_, *refused, this);
        return false;
    }
    // The reference points into checked, which lives until the function returns.
    const PdoFrameRequest& frame = std::get<PdoFrameRequest>(checked);
    // dlc tells SendUserFrame how many of the frame's bytes to take from data.
    SendUserFrame(session_.Connection(), frame.nodeId, frame.cobIdBase, frame.dlc, frame.data.data());
    return true;
}

}  // namespace orvane
